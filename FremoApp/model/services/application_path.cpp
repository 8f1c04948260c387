#include "FremoApp/model/services/application_path.hpp"

#include <QFile>
#include <QLocale>

#include <unistd.h>

namespace fremo::app {

namespace {

// A desktop entry is a short text; a longer file is read no further than this.
constexpr qint64 desktopEntryLimit = 1 << 20;

bool endsWith(const QString& name, QLatin1String suffix) {
    return name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive);
}

QString unescaped(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        switch (value[++i].unicode()) {
            case u's': out += u' '; break;
            case u'n': out += u'\n'; break;
            case u't': out += u'\t'; break;
            case u'r': out += u'\r'; break;
            case u'\\': out += u'\\'; break;
            default: out += c, out += value[i]; break;
        }
    }
    return out;
}

}  // namespace

std::optional<ApplicationKind> applicationKind(const QFileInfo& item) {
    const QString name = item.fileName();
    if (item.isDir()) {
        if (endsWith(name, QLatin1String(".app"))) return ApplicationKind::bundle;
        return std::nullopt;
    }
    if (!item.isFile()) return std::nullopt;
    if (endsWith(name, QLatin1String(".desktop"))) return ApplicationKind::desktopEntry;
    // Execute permission for this user, as the launcher will need it (the owner's, the group's or the others' bit).
    if (::access(QFile::encodeName(item.absoluteFilePath()).constData(), X_OK) == 0) return ApplicationKind::executable;
    return std::nullopt;
}

std::optional<QString> desktopEntryValue(const QString& entry, const QString& key, const QString& locale) {
    const QString language = locale.section(u'_', 0, 0).section(u'@', 0, 0).section(u'.', 0, 0);
    const QString country = locale.section(u'.', 0, 0).section(u'@', 0, 0);
    std::optional<QString> plain, forLanguage, forCountry;
    bool inGroup = false;
    bool groupSeen = false;
    for (QStringView line : QStringView(entry).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[')) {
            // Only the first [Desktop Entry] group counts.
            if (inGroup) break;
            inGroup = !groupSeen && line == u"[Desktop Entry]";
            groupSeen = groupSeen || inGroup;
            continue;
        }
        if (!inGroup) continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) continue;
        const QStringView name = line.first(equals).trimmed();
        const QString value = unescaped(line.sliced(equals + 1).trimmed().toString());
        if (name == key) {
            if (!plain) plain = value;
        } else if (name.startsWith(key) && name.size() > key.size() + 2 && name[key.size()] == u'[' &&
                   name.endsWith(u']')) {
            const QStringView tag = name.sliced(key.size() + 1, name.size() - key.size() - 2);
            if (!country.isEmpty() && country != language && tag == country && !forCountry) forCountry = value;
            if (!language.isEmpty() && tag == language && !forLanguage) forLanguage = value;
        }
    }
    if (forCountry) return forCountry;
    if (forLanguage) return forLanguage;
    return plain;
}

std::optional<ApplicationPath> applicationAt(const QString& path) {
    const QFileInfo item(path);
    const auto kind = applicationKind(item);
    if (!kind) return std::nullopt;
    ApplicationPath application{*kind, item.fileName(), {}};
    switch (*kind) {
        case ApplicationKind::bundle: application.name = item.completeBaseName(); break;
        case ApplicationKind::executable: break;
        case ApplicationKind::desktopEntry: {
            application.name = item.completeBaseName();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) break;
            const QString text = QString::fromUtf8(file.read(desktopEntryLimit));
            const QString locale = QLocale::system().name();
            if (auto name = desktopEntryValue(text, QStringLiteral("Name"), locale); name && !name->isEmpty())
                application.name = *name;
            application.icon = desktopEntryValue(text, QStringLiteral("Icon"), locale).value_or(QString());
            break;
        }
    }
    return application;
}

}  // namespace fremo::app
