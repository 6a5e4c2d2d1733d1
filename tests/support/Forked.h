#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <functional>
#include <optional>

namespace kvxtest {

// Runs work in a forked copy of the test program, for what must not touch the test program
// itself (a file size limit, a user switched to); the text it gave, or nothing when it died.
inline std::optional<QString> RunInChild(const std::function<QString()>& work) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        const QByteArray said = work().toUtf8();
        for (qsizetype at = 0; at < said.size();) {
            const ssize_t n = ::write(pipeFds[1], said.constData() + at, size_t(said.size() - at));
            if (n <= 0)
                break;
            at += n;
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    QByteArray said;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            said.append(buffer, n);
        else if (errno != EINTR)
            break;
    }
    ::close(pipeFds[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return std::nullopt;
    return QString::fromUtf8(said);
}

}  // namespace kvxtest
