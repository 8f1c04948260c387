#include "FremoApp/look/symbols.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>

#include <memory>
#include <optional>

namespace fremo::look {

namespace {

const QString kPrefix = QStringLiteral(":/fremo/symbols/");

// A symbol's drawing in two parts: the form, and the marks cut out of it (empty for outline symbols).
struct Drawing {
    QByteArray form;
    QByteArray cut;
};

// The cut marks are the group with id "cut"; the form is the document without it.
Drawing split(const QByteArray& svg) {
    const QByteArray open = "<g id=\"cut\">";
    const int start = svg.indexOf(open);
    if (start < 0) return {svg, {}};
    const int end = svg.indexOf("</g>", start);
    if (end < 0) return {svg, {}};
    const QByteArray marks = svg.mid(start + open.size(), end - start - open.size());
    QByteArray form = svg;
    form.remove(start, end + 4 - start);
    const int bodyStart = svg.indexOf('>') + 1;
    return {form, svg.left(bodyStart) + marks + "</svg>"};
}

const Drawing* drawing(const QString& name) {
    static QHash<QString, std::shared_ptr<Drawing>> cache;
    const auto found = cache.constFind(name);
    if (found != cache.constEnd()) return found.value().get();
    // Names come from the code, never from outside; still, keep them to one file name under the prefix.
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) return nullptr;
    QFile file(kPrefix + name + QStringLiteral(".svg"));
    if (!file.open(QIODevice::ReadOnly)) {
        cache.insert(name, nullptr);
        return nullptr;
    }
    auto d = std::make_shared<Drawing>(split(file.readAll()));
    cache.insert(name, d);
    return d.get();
}

QByteArray tinted(QByteArray svg, const QColor& tint) {
    svg.replace("#000000", tint.name(QColor::HexRgb).toLatin1());
    svg.replace("#000\"", tint.name(QColor::HexRgb).toLatin1() + "\"");
    return svg;
}

void paintDrawing(QPainter& painter, const QRectF& target, const Drawing& d, const QColor& tint) {
    // Drawn on a layer of its own so that the cut marks punch through the form only, never through what
    // lies under the icon.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels = (target.size() * dpr).toSize();
    if (pixels.isEmpty()) return;
    QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer form(tinted(d.form, tint));
        form.setAspectRatioMode(Qt::KeepAspectRatio);
        form.render(&p, QRectF(QPointF(0, 0), QSizeF(pixels)));
        if (!d.cut.isEmpty()) {
            p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            QSvgRenderer cut(d.cut);
            cut.setAspectRatioMode(Qt::KeepAspectRatio);
            cut.render(&p, QRectF(QPointF(0, 0), QSizeF(pixels)));
        }
    }
    layer.setDevicePixelRatio(dpr);
    if (tint.alphaF() < 1.0) {
        painter.save();
        painter.setOpacity(painter.opacity() * tint.alphaF());
        painter.drawImage(target.topLeft(), layer);
        painter.restore();
    } else {
        painter.drawImage(target.topLeft(), layer);
    }
}

class SymbolEngine : public QIconEngine {
public:
    SymbolEngine(QString name, std::optional<QColor> tint) : name_(std::move(name)), tint_(std::move(tint)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const Drawing* d = drawing(name_);
        if (!d) return;
        paintDrawing(*painter, QRectF(rect), *d, colour(mode));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        QPixmap pm((QSizeF(size) * scale).toSize());
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    QIconEngine* clone() const override { return new SymbolEngine(name_, tint_); }
    QString key() const override { return QStringLiteral("fremo-symbol"); }
    QString iconName() override { return name_; }
    bool isNull() override { return drawing(name_) == nullptr; }

private:
    QColor colour(QIcon::Mode mode) const {
        const QPalette palette = QApplication::palette();
        if (tint_) {
            if (mode == QIcon::Disabled) {
                QColor c = *tint_;
                c.setAlphaF(c.alphaF() * 0.4f);
                return c;
            }
            return *tint_;
        }
        switch (mode) {
        case QIcon::Disabled: return palette.color(QPalette::Disabled, QPalette::WindowText);
        case QIcon::Selected: return palette.color(QPalette::Active, QPalette::HighlightedText);
        default: return palette.color(QPalette::Active, QPalette::WindowText);
        }
    }

    QString name_;
    std::optional<QColor> tint_;
};

}  // namespace

bool Symbols::has(const QString& name) { return drawing(name) != nullptr; }

QStringList Symbols::names() {
    QStringList result;
    const QStringList files = QDir(kPrefix).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    for (const QString& file : files) result << file.chopped(4);
    result.sort();
    return result;
}

QString Symbols::themeName(const QString& name) {
    static const QHash<QString, QString> names = {
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("trash"), QStringLiteral("user-trash")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("edit-find")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh")},
        {QStringLiteral("play.fill"), QStringLiteral("media-playback-start")},
        {QStringLiteral("stop.fill"), QStringLiteral("media-playback-stop")},
    };
    return names.value(name);
}

QIcon Symbols::icon(const QString& name) {
    if (!has(name)) return {};
    const QString theme = themeName(name);
    if (!theme.isEmpty() && !QIcon::themeName().isEmpty() && QIcon::themeName() != QLatin1String("hicolor") &&
        QIcon::hasThemeIcon(theme))
        return QIcon::fromTheme(theme);
    return QIcon(new SymbolEngine(name, std::nullopt));
}

QIcon Symbols::icon(const QString& name, const QColor& tint) {
    if (!has(name)) return {};
    return QIcon(new SymbolEngine(name, tint));
}

QPixmap Symbols::pixmap(const QString& name, QSize size, const QColor& tint, qreal devicePixelRatio) {
    QPixmap pm((QSizeF(size) * devicePixelRatio).toSize());
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    if (const Drawing* d = drawing(name)) {
        QPainter p(&pm);
        paintDrawing(p, QRectF(QPointF(0, 0), QSizeF(size)), *d, tint);
    }
    return pm;
}

}  // namespace fremo::look
