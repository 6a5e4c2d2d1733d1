/*
 * Parses INI text into an IniFile that keeps sections and entries in the order read. Each section
 * and each key is also indexed by its case-folded name, so lookups ignore case. Reads go through
 * FindSection and FindEntry. Writes go through SectionForWriting and AddEntry, which keep the
 * vectors and the hash indexes in step. LoadFile bounds the bytes read and Parse bounds sections
 * and kept lines, refusing the whole file once a bound is passed. ToText renders the preamble and
 * then each section, and SaveFile writes that text through WriteFileAtomically.
 */
#include "storage/IniFile.h"

#include <limits>

#include "storage/AtomicFile.h"
#include "storage/RegularFile.h"
#include "storage/TextCodec.h"
#include "text/HexDigit.h"

namespace kvx {

namespace {

// Case folding rather than lower-casing, so every spelling of a name that differs only in case
// maps to the same index key.
QString Folded(QStringView name) {
    return name.toString().toCaseFolded();
}

// Integers the way Delphi's StrToIntDef takes them: an optional sign, then decimal
// digits or hexadecimal digits after "0x" or "$". Hexadecimal covers the full 32 bits, so
// "0xFFFFFFFF" is -1.
std::optional<int> ParseInteger(QStringView text) {
    // The sign is taken before the prefix, so "-0x10" gives -16, while "0x-10" is refused because
    // '-' is no digit.
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    int base = 10;
    if (text.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        text = text.sliced(2);
    } else if (text.startsWith(u'$')) {
        base = 16;
        text = text.sliced(1);
    }
    // A sign or prefix with no digits after it, such as "-" or "0x", is no number.
    if (text.isEmpty())
        return std::nullopt;

    // Decimal allows 2147483647, or 2147483648 when negative, so that "-2147483648" is reachable.
    // Hexadecimal allows the full 32 bits. Checking after every digit keeps value far from qint64
    // overflow.
    const qint64 limit = base == 16 ? qint64{0xFFFFFFFF}
                                    : qint64{std::numeric_limits<int>::max()} + (negative ? 1 : 0);
    qint64 value = 0;
    for (const QChar c : text) {
        const int digit = HexDigitValue(c);
        // HexDigitValue also accepts a to f, so in decimal those are refused by the base test.
        if (digit < 0 || digit >= base)
            return std::nullopt;
        value = value * base + digit;
        if (value > limit)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // The wrap through quint32 turns large hexadecimal values negative: 0x80000000 (2147483648)
    // becomes -2147483648, and 0xFFFFFFFF becomes -1.
    return static_cast<int>(static_cast<quint32>(value));
}

// What one line of an INI file is.
struct IniLine {
    enum Kind { Blank, SectionStart, Value, Other } kind = Blank;
    QStringView name;   // the section's name, or the value's key
    QStringView value;  // the value
};

IniLine ParseLine(QStringView line) {
    line = line.trimmed();
    if (line.isEmpty())
        return {};
    // "[ a ]" names section "a". A lone "[" is too short to be a section and falls through as a
    // line without '='.
    if (line.size() >= 2 && line.front() == u'[' && line.back() == u']')
        return {IniLine::SectionStart, line.sliced(1, line.size() - 2).trimmed(), {}};
    // A ';' line is never a value, even with '=' in it. A line such as "=x" has an empty key and
    // is kept as Other.
    const qsizetype equals = line.front() == u';' ? -1 : line.indexOf(u'=');
    const QStringView key = equals < 0 ? QStringView() : line.first(equals).trimmed();
    if (key.isEmpty())
        return {IniLine::Other, {}, {}};
    // Only the first '=' splits, so "a=b=c" gives key "a" and value "b=c".
    return {IniLine::Value, key, line.sliced(equals + 1).trimmed()};
}

// Calls take(line) for each line of text (ending at CR LF, LF or a lone CR) while it returns
// true; the text after the last line end is the last line.
template <class Take>
void ForEachLine(QStringView text, Take take) {
    qsizetype start = 0;
    // The `<=` makes the text after the last line end a line too, even when empty. An empty line
    // parses as Blank, so "a\n" costs nothing extra.
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        if (!take(text.sliced(start, end - start)))
            return;
        start = end + 1;
        // CR LF counts as one line end, so a file with Windows line ends yields no extra blank
        // lines.
        if (start < text.size() && text[end] == u'\r' && text[start] == u'\n')
            ++start;
    }
}

}  // namespace

IniFile IniFile::FromText(QStringView text) {
    // No limits are passed, so Parse cannot refuse and the optional always holds a value.
    return *Parse(text, nullptr, nullptr);
}

std::optional<IniFile> IniFile::Parse(QStringView text, const IniLimits* limits, QString* reason) {
    IniFile ini;
    Section* current = nullptr;  // stays valid: sections are only added at section lines
    qsizetype lines = 0;
    QString refusal;
    ForEachLine(text, [&](QStringView rawLine) {
        const QStringView line = rawLine.trimmed();
        const IniLine parsed = ParseLine(line);
        if (parsed.kind == IniLine::Blank)
            return true;
        if (parsed.kind == IniLine::SectionStart) {
            current = &ini.SectionForWriting(parsed.name);
            // The check follows the insert, so a repeated section, which merges, never counts. The
            // first distinct section past maxSections refuses the file.
            if (limits != nullptr && qsizetype(ini.sections_.size()) > limits->maxSections) {
                refusal = QStringLiteral("more than %1 sections").arg(limits->maxSections);
                return false;
            }
            return true;
        }
        // Only non-blank, non-section lines count, and they count before AddEntry, so repeated
        // keys and comments use up the bound as well.
        if (limits != nullptr && ++lines > limits->maxLines) {
            refusal = QStringLiteral("more than %1 lines").arg(limits->maxLines);
            return false;
        }
        // With no section yet, even a "key=value" line is not added and goes to the preamble.
        const bool added = current != nullptr && parsed.kind == IniLine::Value &&
                           AddEntry(*current, parsed.name, parsed.value.toString());
        if (added)
            return true;
        // Not a value (or a repeated key): kept for writing back.
        if (current == nullptr)
            ini.preamble_.push_back(line.toString());
        else
            current->entries.push_back(Entry{QString(), line.toString()});
        return true;
    });
    // Every refusal message is non-empty, so an empty refusal means the text passed.
    if (!refusal.isEmpty()) {
        if (reason != nullptr)
            *reason = refusal;
        return std::nullopt;
    }
    return ini;
}

IniFile IniFile::FromBytes(QByteArrayView bytes) {
    return FromText(DecodeText(bytes));
}

std::optional<IniFile> IniFile::LoadFile(const QString& path, const IniLimits& limits,
                                         QString* reason) {
    // The byte bound is applied while reading, before any decoding or parsing.
    const FileContents file = ReadRegularFile(path, limits.maxBytes);
    if (!file.ok()) {
        if (reason != nullptr)
            *reason = FileReadErrorText(file.error);
        return std::nullopt;
    }
    return Parse(DecodeText(file.bytes), &limits, reason);
}

const IniFile::Section* IniFile::FindSection(QStringView name) const {
    const auto it = sectionIndex_.constFind(Folded(name));
    return it == sectionIndex_.cend() ? nullptr : &sections_[static_cast<size_t>(*it)];
}

const IniFile::Entry* IniFile::FindEntry(QStringView section, QStringView key) const {
    const Section* found = FindSection(section);
    if (found == nullptr)
        return nullptr;
    const auto it = found->keyIndex.constFind(Folded(key));
    return it == found->keyIndex.cend() ? nullptr : &found->entries[static_cast<size_t>(*it)];
}

IniFile::Section& IniFile::SectionForWriting(QStringView name) {
    const QString folded = Folded(name);
    if (const auto it = sectionIndex_.constFind(folded); it != sectionIndex_.cend())
        return sections_[static_cast<size_t>(*it)];
    // The index is set to the position the section is about to take. A later write with other
    // casing keeps the first spelling.
    sectionIndex_.insert(folded, qsizetype(sections_.size()));
    return sections_.emplace_back(Section{name.toString(), {}, {}});
}

bool IniFile::AddEntry(Section& section, QStringView key, const QString& value) {
    const QString folded = Folded(key);
    // A repeated key is refused here, so Parse keeps that line unkeyed: it is written back but
    // never read.
    if (section.keyIndex.contains(folded))
        return false;
    section.keyIndex.insert(folded, qsizetype(section.entries.size()));
    section.entries.push_back(Entry{key.toString(), value});
    return true;
}

QString IniFile::ReadString(QStringView section, QStringView key, const QString& def) const {
    const Entry* entry = FindEntry(section, key);
    // A present key with an empty value gives "", not def.
    return entry == nullptr ? def : entry->value;
}

int IniFile::ReadInteger(QStringView section, QStringView key, int def) const {
    const Entry* entry = FindEntry(section, key);
    if (entry == nullptr)
        return def;
    // A value that does not parse gives def, exactly as a missing key does.
    return ParseInteger(entry->value).value_or(def);
}

bool IniFile::ReadBool(QStringView section, QStringView key, bool def) const {
    // Passing def as 1 or 0 makes a non-integer value fall back to def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::SectionExists(QStringView section) const {
    return FindSection(section) != nullptr;
}

bool IniFile::ValueExists(QStringView section, QStringView key) const {
    return FindEntry(section, key) != nullptr;
}

QStringList IniFile::Sections() const {
    QStringList names;
    names.reserve(qsizetype(sections_.size()));
    for (const Section& section : sections_)
        names.append(section.name);
    return names;
}

QStringList IniFile::Keys(QStringView section) const {
    QStringList keys;
    if (const Section* found = FindSection(section)) {
        keys.reserve(qsizetype(found->entries.size()));
        for (const Entry& entry : found->entries) {
            // Kept lines carry an empty key and are not keys.
            if (!entry.key.isEmpty())
                keys.append(entry.key);
        }
    }
    return keys;
}

void IniFile::WriteString(QStringView section, QStringView key, const QString& value) {
    Section& target = SectionForWriting(section);
    if (!AddEntry(target, key, value))
        target.entries[static_cast<size_t>(target.keyIndex.value(Folded(key)))].value = value;
}

void IniFile::WriteInteger(QStringView section, QStringView key, int value) {
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(QStringView section, QStringView key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::EraseSection(QStringView section) {
    const auto it = sectionIndex_.constFind(Folded(section));
    if (it == sectionIndex_.cend())
        return;
    // Erasing shifts every later section down one place, so the whole index is rebuilt. Each
    // section's keyIndex stays valid because it is local to its section.
    sections_.erase(sections_.begin() + *it);
    sectionIndex_.clear();
    for (qsizetype i = 0; i < qsizetype(sections_.size()); ++i)
        sectionIndex_.insert(sections_[static_cast<size_t>(i)].name.toCaseFolded(), i);
}

QString IniFile::ToText() const {
    QString text;
    for (const QString& line : preamble_) {
        text += line;
        text += u'\n';
    }
    for (const Section& section : sections_) {
        // A blank line goes before each section unless nothing precedes it. Blank lines from the
        // source are not kept, so this is the only place they come from.
        if (!text.isEmpty())
            text += u'\n';
        text += u'[';
        text += section.name;
        text += QStringLiteral("]\n");
        for (const Entry& entry : section.entries) {
            // Kept lines, such as comments and repeated keys, are written as read, with no '='.
            if (!entry.key.isEmpty()) {
                text += entry.key;
                text += u'=';
            }
            text += entry.value;
            text += u'\n';
        }
    }
    return text;
}

bool IniFile::SaveFile(const QString& path, QString* error) const {
    const QString reason =
        WriteFileAtomically(path, QByteArrayLiteral("\xEF\xBB\xBF") + ToText().toUtf8());
    // WriteFileAtomically gives an empty reason on success, so error is cleared then.
    if (error != nullptr)
        *error = reason;
    return reason.isEmpty();
}

}  // namespace kvx
