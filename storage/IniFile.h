#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

namespace kvx {

// What a file may hold to be read at all. Reading stops as soon as a bound is passed and the
// file is refused whole, so that neither the memory nor the time a read takes grows with a huge
// or hostile file: the bytes alone do not bound the memory, which many short sections and keys
// take most of.
struct IniLimits {
    qint64 maxBytes = 0;
    qsizetype maxSections = 0;
    qsizetype maxLines = 0;  // values and other kept lines together
};

// An INI document held wholly in memory, with the reading rules of a Windows INI file:
// "[section]" lines, "key=value" lines (line, key and value trimmed), ';' comments; blank
// lines, lines without '=' and keys before the first section are not values. Section and key
// names compare without regard to case. A repeated section merges into the first one, and of a
// repeated key the first occurrence counts. Sections and keys keep their order, so a written
// file lists them as they were read or added. Comments, lines that are not values and repeated
// keys are written back where they stood (blank lines are not), so that rewriting a file
// somebody edited by hand keeps what they wrote.
class IniFile {
public:
    static IniFile FromText(QStringView text);
    // Bytes as found on disk: see DecodeText for the encodings.
    static IniFile FromBytes(QByteArrayView bytes);
    // A regular file (see ReadRegularFile) that keeps within the limits; nothing, with the reason
    // when asked for, when it cannot be read, is no regular file or passes one of them.
    static std::optional<IniFile> LoadFile(const QString& path, const IniLimits& limits,
                                           QString* reason = nullptr);

    // A key that is present gives its value even when that is empty.
    QString ReadString(QStringView section, QStringView key, const QString& def) const;
    // Decimal, or hexadecimal with "0x" or "$"; anything else, or a number outside 32 bits,
    // gives def.
    int ReadInteger(QStringView section, QStringView key, int def) const;
    // Any non-zero integer is true; a value that is not an integer gives def.
    bool ReadBool(QStringView section, QStringView key, bool def) const;
    bool SectionExists(QStringView section) const;
    bool ValueExists(QStringView section, QStringView key) const;
    QStringList Sections() const;
    QStringList Keys(QStringView section) const;

    // Replaces the value of an existing key in place; a new key goes to the end of its section,
    // a new section to the end of the document.
    void WriteString(QStringView section, QStringView key, const QString& value);
    void WriteInteger(QStringView section, QStringView key, int value);
    // Written as 1 and 0.
    void WriteBool(QStringView section, QStringView key, bool value);
    void EraseSection(QStringView section);

    // "[name]" and "key=value" lines with LF line ends and a blank line between sections.
    QString ToText() const;
    // Writes UTF-8 with a byte-order mark through WriteFileAtomically (see there for what a
    // failed or cut-off save leaves), so a read-only file is never replaced. False on any
    // failure, with the reason in error when given.
    bool SaveFile(const QString& path, QString* error = nullptr) const;

private:
    struct Entry {
        QString key;    // empty for a line kept as it was read
        QString value;  // the line itself when key is empty
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
        QHash<QString, qsizetype> keyIndex;  // case-folded key -> position in entries
    };

    // Nothing when the text passes one of the limits (when given), with the reason.
    static std::optional<IniFile> Parse(QStringView text, const IniLimits* limits, QString* reason);
    const Section* FindSection(QStringView name) const;
    const Entry* FindEntry(QStringView section, QStringView key) const;
    Section& SectionForWriting(QStringView name);
    // Adds the key unless the section has it already; false when it was there.
    static bool AddEntry(Section& section, QStringView key, const QString& value);

    std::vector<QString> preamble_;  // lines kept from before the first section
    std::vector<Section> sections_;
    QHash<QString, qsizetype> sectionIndex_;  // case-folded name -> position in sections_
};

}  // namespace kvx
