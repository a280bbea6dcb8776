/*
 * Loads an INI file into memory at construction and answers lookups from there. Each line either
 * selects a section or adds a key to the selected one; mIndex maps the lower-cased section name to
 * its place in mSections, and the lookups lower-case their arguments to match. ReadBool() goes
 * through ReadInteger(), which goes through ReadString(), so defaults are settled in one chain.
 */
#include "IniFile.h"

#include "CodePage.h"
#include "Exceptions.h"
#include "NumberFormat.h"
#include "Text.h"

#include <QFile>

namespace rt {

TIniFile::TIniFile(const QString& fileName, int codePage) : mFileName(fileName) {
    if (!QFile::exists(fileName)) return;
    QStringList lines;
    try {
        lines = readTextLines(fileName, codePage);
    } catch (const EInOutError&) {
        return;  // an unreadable file reads like a missing one: every key gives its default
    }
    int current = -1;
    for (const QString& raw : lines) {
        const QString line = Trim(raw);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = Trim(line.mid(1, line.size() - 2));
            const QString key = name.toLower();
            auto it = mIndex.find(key);
            if (it == mIndex.end()) {
                mSections.append(Section{name, {}, {}});
                current = int(mSections.size() - 1);
                mIndex.insert(key, current);
            } else {
                // A section header that appears again reopens the earlier section, so its keys are
                // merged under the first spelling of the name.
                current = *it;
            }
            continue;
        }
        // Keys ahead of the first section header belong to no section and are dropped.
        if (current < 0) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines with no "=" or with nothing before it. Only the first "=" splits, so "a=b=c"
        // gives key "a" and value "b=c".
        if (eq <= 0) continue;
        const QString name = Trim(line.left(eq));
        const QString lower = name.toLower();
        Section& sec = mSections[current];
        // Must come before the insert below: both tests ask values, and after the insert a new key
        // would never be listed.
        if (!sec.values.contains(lower)) sec.keys.append(name);
        // The first occurrence of a key wins, as the platform's reader does.
        if (!sec.values.contains(lower)) sec.values.insert(lower, Trim(line.mid(eq + 1)));
    }
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    auto it = mIndex.find(section.toLower());
    if (it == mIndex.end()) return def;
    const Section& sec = mSections[*it];
    auto v = sec.values.find(key.toLower());
    return v == sec.values.end() ? def : *v;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    const QString s = ReadString(section, key, QString());
    // A key that is present but empty also gives the default, just like a missing one.
    if (s.isEmpty()) return def;
    int32_t v;
    return TryStrToInt(s, v) ? v : def;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(const QString& section) const { return mIndex.contains(section.toLower()); }

bool TIniFile::ValueExists(const QString& section, const QString& key) const {
    auto it = mIndex.find(section.toLower());
    return it != mIndex.end() && mSections[*it].values.contains(key.toLower());
}

QStringList TIniFile::ReadSection(const QString& section) const {
    auto it = mIndex.find(section.toLower());
    return it == mIndex.end() ? QStringList() : mSections[*it].keys;
}

QStringList TIniFile::Sections() const {
    QStringList r;
    for (const auto& s : mSections) r << s.name;
    return r;
}

} // namespace rt
