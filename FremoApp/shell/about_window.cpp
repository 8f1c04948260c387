#include "FremoApp/shell/about_window.hpp"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "FremoApp/look/appearance.hpp"
#include "FremoApp/look/palette.hpp"
#include "FremoApp/look/typography.hpp"
#include "FremoApp/shell/texts.hpp"

namespace fremo::shell {

using look::TextStyle;

namespace {

void makeSecondary(QLabel* label) { look::setTextColour(label, look::Palette::current().secondaryLabel); }

QLabel* link(const QString& text, const QUrl& url, const std::function<void(const QUrl&)>& open, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                                              text.toHtmlEscaped()));
    label->setFont(look::font(TextStyle::caption));
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setProperty("fremoUrl", url);
    QObject::connect(label, &QLabel::linkActivated, label, [open, url](const QString&) { open(url); });
    return label;
}

}  // namespace

AboutView::AboutView(std::optional<QString> version, std::optional<QString> build,
                     std::function<void()> checkForUpdates, std::function<void(const QUrl&)> openUrl, QWidget* parent)
    : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(14);
    stack->setAlignment(Qt::AlignHCenter);

    icon_ = new QLabel(this);
    icon_->setFixedSize(96, 96);
    const QIcon appIcon = QApplication::windowIcon();
    if (!appIcon.isNull()) icon_->setPixmap(appIcon.pixmap(QSize(96, 96)));
    stack->addWidget(icon_, 0, Qt::AlignHCenter);

    auto* name = new QLabel(QStringLiteral("Fremo"), this);
    name->setFont(look::font(TextStyle::title, {.weight = QFont::Bold, .monospaced = false}));
    stack->addWidget(name, 0, Qt::AlignHCenter);

    auto* tagline = new QLabel(text("shell.about.tagline"), this);
    tagline->setFont(look::font(TextStyle::callout));
    tagline->setWordWrap(true);
    tagline->setAlignment(Qt::AlignHCenter);
    tagline->setMaximumWidth(320);
    makeSecondary(tagline);
    stack->addWidget(tagline, 0, Qt::AlignHCenter);

    version_ = new QLabel(aboutVersion(version.value_or(QStringLiteral("0.0.1")), build.value_or(QStringLiteral("1"))), this);
    version_->setTextFormat(Qt::PlainText);
    version_->setFont(look::font(TextStyle::caption));
    makeSecondary(version_);
    stack->addWidget(version_, 0, Qt::AlignHCenter);

    check_ = new QPushButton(text("shell.about.checkForUpdates"), this);
    connect(check_, &QPushButton::clicked, this, [checkForUpdates] {
        if (checkForUpdates) checkForUpdates();
    });
    stack->addWidget(check_, 0, Qt::AlignHCenter);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(6);
    const QUrl web(QString::fromLatin1(AboutLinks::webPage));
    links_ << link(web.host() + web.path(), web, openUrl, this)
           << link(QString::fromLatin1(AboutLinks::supportMail),
                   QUrl(QStringLiteral("mailto:") + QString::fromLatin1(AboutLinks::supportMail)), openUrl, this)
           << link(text("shell.about.terms"), QUrl(QString::fromLatin1(AboutLinks::terms)), openUrl, this)
           << link(text("shell.about.acknowledgements"), QUrl(QString::fromLatin1(AboutLinks::acknowledgements)),
                   openUrl, this);
    for (int i = 0; i < links_.size(); ++i) grid->addWidget(links_[i], i / 2, i % 2, Qt::AlignLeading);
    stack->addLayout(grid);
    stack->setAlignment(grid, Qt::AlignHCenter);

    auto* copyright = new QLabel(text("shell.about.copyright"), this);
    copyright->setFont(look::font(TextStyle::caption2));
    makeSecondary(copyright);
    stack->addWidget(copyright, 0, Qt::AlignHCenter);

    setFixedWidth(360);
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(360) : sizeHint().height();
    setFixedHeight(height);
}

}  // namespace fremo::shell
