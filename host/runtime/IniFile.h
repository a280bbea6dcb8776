#pragma once

#include <QString>
#include <QStringList>
#include <QHash>

namespace rt {

/// Read-only INI file. Sections and keys match without regard to letter case; values are
/// trimmed of surrounding blanks; lines starting with ";" or "#" are comments. A missing
/// file, section or key gives the default. The file is read once, at construction.
class TIniFile {
public:
    /// `codePage` decodes a file without byte-order mark (0: the regional one).
    explicit TIniFile(const QString& fileName, int codePage = 0);

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QStringList ReadSection(const QString& section) const; // key names in file order
    QStringList Sections() const;
    const QString& FileName() const { return mFileName; }

private:
    struct Section {
        QString name;
        QStringList keys;                 // in file order, original spelling
        QHash<QString, QString> values;   // lower-cased key -> value
    };
    QString mFileName;
    QList<Section> mSections;
    QHash<QString, int> mIndex;           // lower-cased section -> index
};

} // namespace rt
