#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kvxbench {

// For the life of a benchmark: Qt's offscreen platform unless another is chosen, and a settings
// folder of its own, so a run never touches the user's settings.
class BenchEnvironment {
public:
    BenchEnvironment() {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        char folder[] = "/tmp/kvx-bench-XXXXXX";
        if (mkdtemp(folder) != nullptr) {
            settings_ = folder;
            setenv("XDG_CONFIG_HOME", folder, 1);
        }
    }
    ~BenchEnvironment() {
        std::error_code ignored;
        if (!settings_.empty())
            std::filesystem::remove_all(settings_, ignored);
    }
    BenchEnvironment(const BenchEnvironment&) = delete;
    BenchEnvironment& operator=(const BenchEnvironment&) = delete;

private:
    std::string settings_;
};

}  // namespace kvxbench
