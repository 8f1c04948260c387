#include "FremoApp/visual/setup_editor.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <QEvent>

#include <algorithm>
#include <map>
#include <memory>

#include "FremoApp/look/elided_label.hpp"
#include "FremoApp/look/wrapping_check_box.hpp"
#include "FremoApp/model/app_model.hpp"
#include "FremoApp/visual/editor_support.hpp"
#include "FremoApp/visual/fields.hpp"
#include "FremoApp/visual/flow_row.hpp"
#include "FremoApp/visual/symbol_title.hpp"
#include "FremoApp/visual/titled_row.hpp"
#include "FremoApp/visual/visual_copy.hpp"

namespace fremo::app::visual {

namespace {
using K = SetupSetting::Kind;
using Set = SetupSetting;

QHBoxLayout* hbox(int spacing) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

// A toggle's title wraps its words where the row is too narrow for it on one line.
QCheckBox* toggle(const char* titleKey, const char* helpKey, QWidget* parent) {
    auto* box = new look::WrappingCheckBox(text(titleKey), parent);
    box->setObjectName(QString::fromLatin1(titleKey));
    if (helpKey) setHelp(box, helpKey);
    return box;
}

void setChecked(QCheckBox* box, bool on) {
    QSignalBlocker block(box);
    box->setChecked(on);
}

void setCurrent(QComboBox* combo, int data) {
    QSignalBlocker block(combo);
    combo->setCurrentIndex(combo->findData(data));
}

QComboBox* picker(const char* titleKey, const std::vector<std::pair<QString, int>>& entries, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(titleKey));
    combo->setAccessibleName(text(titleKey));
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const auto& [label, value] : entries) combo->addItem(label, value);
    return combo;
}

std::optional<QString> pathOf(const std::optional<Set>& setting) {
    if (!setting) return std::nullopt;
    if (const auto* app = setting->as<Set::App>()) return q(app->path);
    if (const auto* saveTo = setting->as<Set::SaveTo>()) return q(saveTo->path);
    if (const auto* background = setting->as<Set::Background>()) return q(background->path.value_or(""));
    return std::nullopt;
}

QLabel* secondaryText(const char* key, QWidget* parent) {
    auto* label = note(text(key), parent);
    label->setObjectName(QString::fromLatin1(key));
    label->setWordWrap(true);
    return label;
}
}  // namespace

std::vector<QString> otherLines(const SetupBlock& block) {
    std::vector<QString> result;
    for (const auto& line : block.lines) {
        if (line.setting || line.written.empty() || line.written.front() == '#') continue;
        result.push_back(q(line.written));
    }
    return result;
}

// --- Cards -------------------------------------------------------------------------------------------------------

SetupCard::SetupCard(std::shared_ptr<UserDefaults> defaults, const char* titleKey, const QString& symbolName,
                     const QString& id, bool foldedByDefault,
                     std::function<void(QVBoxLayout*, std::vector<Updater>&)> build, QWidget* parent)
    : CardFrame(parent), build_(std::move(build)) {
    setObjectName(id);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(18, 18, 18, 18);
    auto* title = styledLabel(text(titleKey), Level::primary, FontRole::headline);
    title->setObjectName(QString::fromLatin1(titleKey));
    auto* header = new SymbolTitle(title, symbolName);
    foldable_ = new Foldable(std::move(defaults), QStringLiteral("foldedCard.") + id, foldedByDefault, header, nullptr,
                             [this]() -> QWidget* {
                                 updaters_.clear();
                                 auto* content = new QWidget;
                                 auto* rows = new QVBoxLayout(content);
                                 rows->setContentsMargins(0, 0, 0, 0);
                                 rows->setSpacing(14);
                                 build_(rows, updaters_);
                                 return content;
                             },
                             this);
    setSpokenName(foldable_->foldButton(), titleKey);
    frame->addWidget(foldable_);
    connect(foldable_, &Foldable::foldedChanged, this, [this](bool folded) {
        if (folded) updaters_.clear();
        else if (last_) refresh(*last_);
    });
}

void SetupCard::refresh(const SetupBlock& block) {
    last_ = block;
    if (!foldable_->content()) return;
    for (const auto& update : updaters_) update(block);
}

// --- The editor ----------------------------------------------------------------------------------------------------

SetupEditorView::SetupEditorView(AppModel& model, VisualHooks hooks, QWidget* parent)
    : QWidget(parent), model_(model), hooks_(resolved(std::move(hooks))) {
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(20);

    auto* header = hbox(14);
    header->addWidget(headerTile(QStringLiteral("gearshape"), this));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* title = styledLabel(text("editors.projectSetup"), Level::primary, FontRole::title2, this);
    QFont font = title->font();
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    titles->addWidget(title);
    auto* detail = styledLabel(text("editors.projectSetupDetail"), Level::secondary, FontRole::callout, this);
    detail->setWordWrap(true);
    titles->addWidget(detail);
    header->addLayout(titles, 1);
    stack->addLayout(header);

    const auto defaults = model.services().defaults;
    const auto addCard = [&](const char* titleKey, const char* symbolName, const QString& id, bool folded,
                             std::function<void(QVBoxLayout*, std::vector<SetupCard::Updater>&)> build) {
        auto* card = new SetupCard(defaults, titleKey, QString::fromLatin1(symbolName), id, folded, std::move(build),
                                   this);
        cards_.emplace_back(id, card);
        stack->addWidget(card);
        return card;
    };
    addCard("editors.app", "app", QStringLiteral("app"), false,
            [this](QVBoxLayout* rows, auto& updaters) { buildAppCard(rows, updaters); });
    addCard("editors.windowAndAppearance", "macwindow", QStringLiteral("windowAndAppearance"), false,
            [this](QVBoxLayout* rows, auto& updaters) { buildWindowCard(rows, updaters); });
    for (const Stage stage : Stages::blocks()) {
        auto* card = new StepBlockCard(model, stage, hooks_, this);
        blockCards_.push_back(card);
        stack->addWidget(card);
    }
    addCard("editors.background", "photo", QStringLiteral("background"), true,
            [this](QVBoxLayout* rows, auto& updaters) { buildBackgroundCard(rows, updaters); });
    addCard("editors.launchArguments", "terminal", QStringLiteral("list.argument"), true,
            [this](QVBoxLayout* rows, auto& updaters) {
                buildListCard(K::argument, Set::Argument{Argument{"-Name", {"value"}}}, rows, updaters);
            });
    addCard("editors.environment", "list.bullet.rectangle", QStringLiteral("list.environment"), true,
            [this](QVBoxLayout* rows, auto& updaters) {
                buildListCard(K::environment, Set::Environment{KeyValue{"NAME", "value"}}, rows, updaters);
            });
    addCard("editors.copyBeforeLaunch", "doc.on.doc", QStringLiteral("list.copy"), true,
            [this](QVBoxLayout* rows, auto& updaters) {
                buildListCard(K::copy, Set::Copy{"demo-data", "{tmp}/data"}, rows, updaters);
            });
    otherLines_ = addCard("editors.otherLines", "text.alignleft", QStringLiteral("otherLines"), false,
                          [this](QVBoxLayout* rows, auto& updaters) { buildOtherLines(rows, updaters); });
    stack->addStretch(1);

    connect(&model_, &AppModel::textChanged, this, &SetupEditorView::refresh);
    refresh();
}

SetupCard* SetupEditorView::card(const QString& id) const {
    for (const auto& [cardId, card] : cards_) {
        if (cardId == id) return card;
    }
    return nullptr;
}

StepBlockCard* SetupEditorView::blockCard(Stage stage) const {
    const auto& stages = Stages::blocks();
    for (std::size_t i = 0; i < stages.size(); ++i) {
        if (stages[i] == stage) return blockCards_[i];
    }
    return nullptr;
}

void SetupEditorView::refresh() {
    const SetupBlock block = SetupBlock::find(*model_.textUtf8());
    otherLines_->setVisible(!otherLines(block).empty());
    for (const auto& [id, card] : cards_) card->refresh(block);
}

void SetupEditorView::write(K kind, const std::optional<Set>& setting) {
    SetupBlock block = SetupBlock::find(*model_.textUtf8());
    block.set(kind, setting);
    model_.applySetup(block);
}

void SetupEditorView::replaceLine(std::size_t index, K kind, const Set& setting) {
    SetupBlock block = SetupBlock::find(*model_.textUtf8());
    if (index >= block.lines.size() || !block.lines[index].setting || block.lines[index].setting->kind() != kind) return;
    block.lines[index].setting = setting;
    model_.applySetup(block);
}

void SetupEditorView::removeLine(std::size_t index, K kind) {
    SetupBlock block = SetupBlock::find(*model_.textUtf8());
    if (index >= block.lines.size() || !block.lines[index].setting || block.lines[index].setting->kind() != kind) return;
    block.lines.erase(block.lines.begin() + static_cast<std::ptrdiff_t>(index));
    model_.applySetup(block);
}

void SetupEditorView::add(const Set& setting) {
    SetupBlock block = SetupBlock::find(*model_.textUtf8());
    block.add(setting);
    model_.applySetup(block);
}

void SetupEditorView::choose(PathKind chooser, K kind) {
    const auto path = hooks_.choosePath(chooser, scriptFolder(model_));
    if (!path) return;
    if (kind == K::app) write(kind, Set::App{s(*path)});
    else if (kind == K::background) write(kind, Set::Background{s(*path)});
    else write(K::saveTo, Set::SaveTo{s(*path)});
}

namespace {

// Every title a row of this editor shows; the title column is as wide as the widest of them.
constexpr const char* rowTitleKeys[] = {"editors.app",        "editors.saveTo",  "editors.format",
                                        "editors.appearance", "editors.desktopRow", "editors.restart",
                                        "editors.waitForWindow", "editors.image", "editors.position"};

// The title column: 120 points, or wider when a title needs more in the font and style the titles are drawn with,
// so that no title is ever cut and the controls of all rows still line up. Where the rows are too narrow for that,
// the column narrows down to the longest word of any title.
void measureTitles(TitleColumn& column, const QLabel* sample) {
    int widest = 120, longestWord = 0;
    QLabel probe;
    probe.setTextFormat(Qt::PlainText);
    probe.setStyle(sample->style());
    probe.setFont(sample->font());
    for (const char* key : rowTitleKeys) {
        probe.setText(text(key));
        widest = std::max(widest, probe.sizeHint().width());
        for (const QString& word : text(key).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            probe.setText(word);
            longestWord = std::max(longestWord, probe.sizeHint().width());
        }
    }
    column.setWidths(longestWord, widest);
}

}  // namespace

void SetupEditorView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A new style or font measures the titles anew.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
        const auto titles = findChildren<QLabel*>(QStringLiteral("rowTitle"));
        if (titles.isEmpty()) return;
        measureTitles(*titles_, titles.front());
        for (auto* title : titles) title->parentWidget()->layout()->invalidate();
    }
}

QWidget* SetupEditorView::row(const char* titleKey, QWidget* controls, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* title = styledLabel(titleKey ? text(titleKey) : QString(), Level::secondary, FontRole::body, row);
    title->setObjectName(QStringLiteral("rowTitle"));
    title->setWordWrap(true);
    title->ensurePolished();
    if (!titles_) {
        titles_ = std::make_shared<TitleColumn>();
        measureTitles(*titles_, title);
    }
    controls->setParent(row);
    row->setLayout(new TitledRow(titles_, title, controls, 10));
    return row;
}

QWidget* SetupEditorView::pathField(K kind, const QString& prompt, std::function<Set(const QString&)> make,
                                    std::vector<SetupCard::Updater>& updaters, QWidget* parent) {
    auto* field = new CommitField(prompt, parent);
    field->setObjectName(QStringLiteral("path.") + q(std::string(name(kind))));
    updaters.push_back([field, kind](const SetupBlock& block) { field->setValue(pathOf(block.first(kind)).value_or("")); });
    field->onCommit = [this, kind, make](const QString& t) {
        // An application line stays, also with an empty path; the other paths go with their text.
        if (!t.isEmpty() || kind == K::app) write(kind, make(t));
        else write(kind, std::nullopt);
    };
    return field;
}

void SetupEditorView::buildAppCard(QVBoxLayout* rows, std::vector<SetupCard::Updater>& updaters) {
    const auto pathRow = [&](const char* title, K kind, const QString& prompt, PathKind chooser,
                             std::function<Set(const QString&)> make) {
        auto* controls = new QWidget;
        auto* layout = new FlowRow(8);
        controls->setLayout(layout);
        QWidget* field = pathField(kind, prompt, std::move(make), updaters, controls);
        // Named by its row's title, not by the example its placeholder shows.
        field->setAccessibleName(text(title));
        layout->addWidget(field, 1);
        auto* button = new QPushButton(text("editors.choose"), controls);
        button->setObjectName(QStringLiteral("choose.") + q(std::string(name(kind))));
        connect(button, &QPushButton::clicked, this, [this, chooser, kind] { choose(chooser, kind); });
        layout->addWidget(button);
        rows->addWidget(row(title, controls, nullptr));
    };
    pathRow("editors.app", K::app, QStringLiteral("build/My App.app"), PathKind::app,
            [](const QString& t) { return Set::App{s(t)}; });
    pathRow("editors.saveTo", K::saveTo, QStringLiteral("screenshots"), PathKind::folder,
            [](const QString& t) { return Set::SaveTo{s(t)}; });

    auto* controls = new QWidget;
    auto* layout = new FlowRow(8);
    controls->setLayout(layout);
    auto* format = picker("editors.format",
                          {{QStringLiteral("PNG"), static_cast<int>(OutputFormat::png)},
                           {QStringLiteral("JPEG"), static_cast<int>(OutputFormat::jpeg)},
                           {QStringLiteral("WebP"), static_cast<int>(OutputFormat::webp)}},
                          controls);
    layout->addWidget(format);
    auto* failureNote = secondaryText("editors.failurePicturesPng", controls);
    layout->addWidget(failureNote);
    layout->addStretch(1);
    updaters.push_back([format, failureNote](const SetupBlock& block) {
        const auto setting = block.first(K::outputFormat);
        const auto value = setting ? setting->as<Set::OutputFormat>()->format : OutputFormat::png;
        setCurrent(format, static_cast<int>(value));
        failureNote->setVisible(value != OutputFormat::png);
    });
    connect(format, &QComboBox::activated, this, [this, format](int index) {
        const auto value = static_cast<OutputFormat>(format->itemData(index).toInt());
        if (value == OutputFormat::png) write(K::outputFormat, std::nullopt);
        else write(K::outputFormat, Set::OutputFormat{value});
    });
    rows->addWidget(row("editors.format", controls, nullptr));
}

void SetupEditorView::buildWindowCard(QVBoxLayout* rows, std::vector<SetupCard::Updater>& updaters) {
    auto* appearance = picker("editors.appearance",
                              {{text("editors.light"), 0}, {text("editors.dark"), 1}, {text("editors.lightAndDark"), 2}},
                              nullptr);
    updaters.push_back([appearance](const SetupBlock& block) {
        const auto setting = block.first(K::appearance);
        int value = 2;
        if (setting) {
            const auto& list = setting->as<Set::Appearance>()->appearances;
            if (list == std::vector<Appearance>{Appearance::light}) value = 0;
            else if (list == std::vector<Appearance>{Appearance::dark}) value = 1;
        }
        setCurrent(appearance, value);
    });
    connect(appearance, &QComboBox::activated, this, [this, appearance](int index) {
        const int value = appearance->itemData(index).toInt();
        std::vector<Appearance> list = {Appearance::light, Appearance::dark};
        if (value == 0) list = {Appearance::light};
        if (value == 1) list = {Appearance::dark};
        write(K::appearance, Set::Appearance{list});
    });
    auto* appearanceControls = new QWidget;
    auto* appearanceLayout = new FlowRow(8);
    appearanceControls->setLayout(appearanceLayout);
    appearance->setParent(appearanceControls);
    appearanceLayout->addWidget(appearance);
    appearanceLayout->addStretch(1);
    rows->addWidget(row("editors.appearance", appearanceControls, nullptr));

    auto* switchMac = toggle("editors.switchMacAppearance", "editors.switchMacAppearanceHelp", nullptr);
    updaters.push_back([switchMac](const SetupBlock& block) {
        setChecked(switchMac, block.first(K::switchMacAppearance).has_value());
    });
    connect(switchMac, &QCheckBox::toggled, this, [this](bool on) {
        write(K::switchMacAppearance, on ? std::optional<Set>(Set::SwitchMacAppearance{}) : std::nullopt);
    });
    rows->addWidget(row(nullptr, switchMac, nullptr));

    auto* clean = toggle("editors.cleanDesktop", "editors.cleanDesktopHelp", nullptr);
    updaters.push_back([clean](const SetupBlock& block) {
        const auto setting = block.first(K::desktop);
        setChecked(clean, setting && setting->as<Set::Desktop>()->desktop == Desktop::clean);
    });
    connect(clean, &QCheckBox::toggled, this, [this](bool on) {
        write(K::desktop, on ? std::optional<Set>(Set::Desktop{Desktop::clean}) : std::nullopt);
    });
    rows->addWidget(row("editors.desktopRow", clean, nullptr));

    auto* restart = toggle("editors.restartBetweenShots", "editors.restartBetweenShotsHelp", nullptr);
    updaters.push_back([restart](const SetupBlock& block) {
        const auto setting = block.first(K::restart);
        setChecked(restart, setting ? setting->as<Set::Restart>()->enabled : true);
    });
    connect(restart, &QCheckBox::toggled, this, [this](bool on) {
        write(K::restart, on ? std::nullopt : std::optional<Set>(Set::Restart{false}));
    });
    rows->addWidget(row("editors.restart", restart, nullptr));

    auto* waitControls = new QWidget;
    auto* waitLayout = new FlowRow(8);
    waitControls->setLayout(waitLayout);
    auto* wait = toggle("editors.waitForWindowToggle", "editors.waitForWindowHelp", waitControls);
    waitLayout->addWidget(wait);
    auto* seconds = new NumberField(true, 72, waitControls);
    seconds->setObjectName(QStringLiteral("waitForWindow.seconds"));
    setSpokenName(seconds, "editors.numberSeconds");
    waitLayout->addWidget(seconds);
    auto* secondsNote = secondaryText("editors.secondsAtMost", waitControls);
    waitLayout->addWidget(secondsNote);
    waitLayout->addStretch(1);
    updaters.push_back([wait, seconds, secondsNote](const SetupBlock& block) {
        const auto setting = block.first(K::waitForWindow);
        setChecked(wait, setting.has_value());
        seconds->setVisible(setting.has_value());
        secondsNote->setVisible(setting.has_value());
        seconds->setValue(setting ? std::optional<double>(setting->as<Set::WaitForWindow>()->seconds) : std::nullopt);
    });
    connect(wait, &QCheckBox::toggled, this, [this](bool on) {
        write(K::waitForWindow, on ? std::optional<Set>(Set::WaitForWindow{10}) : std::nullopt);
    });
    seconds->onCommit = [this](double n) { write(K::waitForWindow, Set::WaitForWindow{n}); };
    rows->addWidget(row("editors.waitForWindow", waitControls, nullptr));
}

void SetupEditorView::buildBackgroundCard(QVBoxLayout* rows, std::vector<SetupCard::Updater>& updaters) {
    auto* imageControls = new QWidget;
    auto* imageLayout = new FlowRow(8);
    imageControls->setLayout(imageLayout);
    imageLayout->addWidget(pathField(K::background, text("editors.imagePrompt"),
                                     [](const QString& t) { return Set::Background{s(t)}; }, updaters, imageControls),
                           1);
    auto* chooseImage = new QPushButton(text("editors.choose"), imageControls);
    chooseImage->setObjectName(QStringLiteral("choose.background"));
    connect(chooseImage, &QPushButton::clicked, this, [this] { choose(PathKind::image, K::background); });
    imageLayout->addWidget(chooseImage);
    rows->addWidget(row("editors.image", imageControls, nullptr));

    auto* positionControls = new QWidget;
    auto* positionLayout = new FlowRow(8);
    positionControls->setLayout(positionLayout);
    auto* position = picker("editors.position", {{text("editors.center"), 0}, {text("editors.custom"), 1}},
                            positionControls);
    positionLayout->addWidget(position);
    auto* xLabel = note(QStringLiteral("X"), positionControls);
    auto* x = new NumberField(true, 72, positionControls);
    x->setObjectName(QStringLiteral("place.x"));
    setSpokenName(x, "editors.numberX");
    auto* yLabel = note(QStringLiteral("Y"), positionControls);
    auto* y = new NumberField(true, 72, positionControls);
    y->setObjectName(QStringLiteral("place.y"));
    setSpokenName(y, "editors.numberY");
    auto* pixels = secondaryText("editors.pixelsTopLeft", positionControls);
    // The point stays on one line when the row wraps, unless the row is too narrow for it: then Y goes under X,
    // each number beside its letter.
    auto* pointControls = new QWidget(positionControls);
    auto* pointLayout = new FlowRow(8);
    pointControls->setLayout(pointLayout);
    for (const auto& [letter, number] : {std::pair<QWidget*, QWidget*>{xLabel, x}, {yLabel, y}}) {
        auto* coordinate = new QWidget(pointControls);
        auto* coordinateLayout = hbox(8);
        coordinate->setLayout(coordinateLayout);
        letter->setParent(coordinate);
        number->setParent(coordinate);
        coordinateLayout->addWidget(letter);
        coordinateLayout->addWidget(number);
        pointLayout->addWidget(coordinate);
    }
    positionLayout->addWidget(pointControls);
    positionLayout->addWidget(pixels);
    updaters.push_back([position, pointControls, xLabel, x, yLabel, y, pixels](const SetupBlock& block) {
        const auto setting = block.first(K::place);
        const Point2* point = setting ? setting->as<Set::Place>()->placement.point() : nullptr;
        setCurrent(position, point ? 1 : 0);
        for (QWidget* widget : std::initializer_list<QWidget*>{pointControls, xLabel, x, yLabel, y, pixels})
            widget->setVisible(point);
        x->setValue(point ? point->x : 0);
        y->setValue(point ? point->y : 0);
    });
    connect(position, &QComboBox::activated, this, [this, position](int index) {
        if (position->itemData(index).toInt() == 0) write(K::place, std::nullopt);
        else write(K::place, Set::Place{Placement::at({0, 0})});
    });
    // The other coordinate is the current point's, read when the number arrives.
    const auto currentPoint = [this] {
        const auto setting = SetupBlock::find(*model_.textUtf8()).first(K::place);
        const Point2* point = setting ? setting->as<Set::Place>()->placement.point() : nullptr;
        return point ? *point : Point2{0, 0};
    };
    x->onCommit = [this, currentPoint](double n) { write(K::place, Set::Place{Placement::at({n, currentPoint().y})}); };
    y->onCommit = [this, currentPoint](double n) { write(K::place, Set::Place{Placement::at({currentPoint().x, n})}); };
    rows->addWidget(row("editors.position", positionControls, nullptr));

    auto* shadow = toggle("editors.shadowUnderCapture", nullptr, nullptr);
    auto* shadowRow = row(nullptr, shadow, nullptr);
    updaters.push_back([shadow, shadowRow](const SetupBlock& block) {
        const auto setting = block.first(K::shadow);
        setChecked(shadow, setting ? setting->as<Set::Shadow>()->enabled : true);
        shadowRow->setEnabled(block.first(K::background).has_value());
    });
    connect(shadow, &QCheckBox::toggled, this, [this](bool on) {
        write(K::shadow, on ? std::nullopt : std::optional<Set>(Set::Shadow{false}));
    });
    rows->addWidget(shadowRow);
    auto* backgroundNote = styledLabel(text("editors.backgroundNote"), Level::secondary, FontRole::callout);
    backgroundNote->setWordWrap(true);
    rows->addWidget(backgroundNote);
}

void SetupEditorView::buildListCard(K kind, Set blankSetting, QVBoxLayout* rows,
                                    std::vector<SetupCard::Updater>& updaters) {
    auto* none = styledLabel(text("editors.none"), Level::tertiary, FontRole::body);
    none->setObjectName(QStringLiteral("editors.none"));
    rows->addWidget(none);
    auto* list = new QVBoxLayout;
    list->setSpacing(14);
    rows->addLayout(list);
    auto* addButton = new QPushButton(text("editors.add"));
    addButton->setObjectName(QStringLiteral("editors.add"));
    setSymbol(addButton, QStringLiteral("plus"));
    connect(addButton, &QPushButton::clicked, this, [this, blankSetting] { add(blankSetting); });
    auto* addRow = hbox(0);
    addRow->addWidget(addButton);
    addRow->addStretch(1);
    rows->addLayout(addRow);

    struct Row {
        QWidget* widget = nullptr;
        std::shared_ptr<std::optional<Set>> shown;
        std::vector<std::function<void(const Set&)>> update;
    };
    auto live = std::make_shared<std::map<std::size_t, Row>>();
    QWidget* owner = rows->parentWidget();

    const auto makeRow = [this, kind, owner](std::size_t index) {
        Row made;
        made.shown = std::make_shared<std::optional<Set>>();
        made.widget = new QWidget(owner);
        made.widget->setProperty("lineIndex", static_cast<qulonglong>(index));
        auto* entry = hbox(8);
        made.widget->setLayout(entry);
        // The fields wrap where the card is too narrow for them on one line; the remove button stays at the end.
        auto* fields = new QWidget(made.widget);
        auto* layout = new FlowRow(8);
        fields->setLayout(layout);
        entry->addWidget(fields, 1);
        auto shown = made.shown;
        const auto replace = [this, index, kind](const Set& setting) { replaceLine(index, kind, setting); };
        const auto field = [&](const QString& prompt, const QString& objectName, int width,
                               std::function<QString(const Set&)> read, std::function<Set(const Set&, const QString&)> make) {
            auto* commit = new CommitField(prompt, fields);
            commit->setObjectName(objectName);
            if (width > 0) commit->setPreferredWidth(width);
            made.update.push_back([commit, read](const Set& setting) { commit->setValue(read(setting)); });
            commit->onCommit = [shown, replace, make](const QString& t) {
                if (*shown) replace(make(**shown, t));
            };
            layout->addWidget(commit, width > 0 ? 0 : 1);
        };
        if (kind == K::argument) {
            field(QStringLiteral("-Name"), QStringLiteral("argument.key"), 220,
                  [](const Set& st) { return q(st.as<Set::Argument>()->argument.key); },
                  [](const Set& st, const QString& t) {
                      Argument argument = st.as<Set::Argument>()->argument;
                      argument.key = s(t);
                      return Set::Argument{argument};
                  });
            field(text("editors.value"), QStringLiteral("argument.values"), 0,
                  [](const Set& st) {
                      QStringList values;
                      for (const auto& value : st.as<Set::Argument>()->argument.values) values << q(value);
                      return values.join(u' ');
                  },
                  [](const Set& st, const QString& t) {
                      // The whole text is one value, spaces and all.
                      Argument argument = st.as<Set::Argument>()->argument;
                      argument.values = {s(t)};
                      return Set::Argument{argument};
                  });
        } else if (kind == K::environment) {
            field(QStringLiteral("NAME"), QStringLiteral("environment.key"), 220,
                  [](const Set& st) { return q(st.as<Set::Environment>()->variable.key); },
                  [](const Set& st, const QString& t) {
                      KeyValue variable = st.as<Set::Environment>()->variable;
                      variable.key = s(t);
                      return Set::Environment{variable};
                  });
            field(text("editors.value"), QStringLiteral("environment.value"), 0,
                  [](const Set& st) { return q(st.as<Set::Environment>()->variable.value); },
                  [](const Set& st, const QString& t) {
                      KeyValue variable = st.as<Set::Environment>()->variable;
                      variable.value = s(t);
                      return Set::Environment{variable};
                  });
        } else {
            field(text("editors.from"), QStringLiteral("copy.from"), 0,
                  [](const Set& st) { return q(st.as<Set::Copy>()->from); },
                  [](const Set& st, const QString& t) { return Set::Copy{s(t), st.as<Set::Copy>()->to}; });
            auto* choose = new QPushButton(text("editors.choose"), fields);
            choose->setObjectName(QStringLiteral("editors.choose"));
            connect(choose, &QPushButton::clicked, this, [this, shown, replace] {
                const auto path = hooks_.choosePath(PathKind::fileOrFolder, scriptFolder(model_));
                if (path && *shown) replace(Set::Copy{s(*path), (*shown)->as<Set::Copy>()->to});
            });
            layout->addWidget(choose);
            auto* arrow = note(QStringLiteral("\u2192"), fields);
            arrow->setProperty("symbol", QStringLiteral("arrow.right"));
            layout->addWidget(arrow);
            field(text("editors.to"), QStringLiteral("copy.to"), 0,
                  [](const Set& st) { return q(st.as<Set::Copy>()->to); },
                  [](const Set& st, const QString& t) { return Set::Copy{st.as<Set::Copy>()->from, s(t)}; });
        }
        auto* remove = new QToolButton(made.widget);
        remove->setObjectName(QStringLiteral("removeEntry"));
        remove->setAutoRaise(true);
        setSymbol(remove, QStringLiteral("minus.circle.fill"));
        if (remove->icon().isNull()) remove->setText(QStringLiteral("\u2212"));
        setHelp(remove, "editors.removeEntry");
        setSpokenName(remove, "editors.removeEntry");
        connect(remove, &QToolButton::clicked, this, [this, index, kind] { removeLine(index, kind); });
        entry->addSpacing(8);
        entry->addWidget(remove);
        return made;
    };

    updaters.push_back([live, list, none, kind, makeRow](const SetupBlock& block) {
        std::vector<std::size_t> indices;
        for (std::size_t i = 0; i < block.lines.size(); ++i) {
            if (block.lines[i].setting && block.lines[i].setting->kind() == kind) indices.push_back(i);
        }
        std::map<std::size_t, Row> kept;
        for (std::size_t i : indices) {
            auto found = live->find(i);
            Row current = found != live->end() ? found->second : makeRow(i);
            if (found != live->end()) live->erase(found);
            *current.shown = block.lines[i].setting;
            for (const auto& update : current.update) update(*block.lines[i].setting);
            kept[i] = current;
        }
        for (auto& [index, gone] : *live) {
            for (auto* field : gone.widget->findChildren<DraftField*>()) field->tearDown();
            list->removeWidget(gone.widget);
            gone.widget->hide();
            gone.widget->setParent(nullptr);
            gone.widget->deleteLater();
        }
        *live = std::move(kept);
        for (auto& [index, current] : *live) list->removeWidget(current.widget);
        for (std::size_t i : indices) {
            list->addWidget((*live)[i].widget);
            (*live)[i].widget->show();
        }
        none->setVisible(indices.empty());
    });
}

void SetupEditorView::buildOtherLines(QVBoxLayout* rows, std::vector<SetupCard::Updater>& updaters) {
    auto* list = new QVBoxLayout;
    list->setSpacing(4);
    rows->addLayout(list);
    auto* edit = new QPushButton(text("editors.editInSource"));
    edit->setObjectName(QStringLiteral("editors.editInSource"));
    connect(edit, &QPushButton::clicked, this, [this] { model_.setMode(EditorMode::source); });
    auto* editRow = hbox(0);
    editRow->addWidget(edit);
    editRow->addStretch(1);
    rows->addLayout(editRow);
    QWidget* owner = rows->parentWidget();
    updaters.push_back([list, owner](const SetupBlock& block) {
        const auto lines = otherLines(block);
        while (list->count() > static_cast<int>(lines.size())) {
            QWidget* gone = list->takeAt(list->count() - 1)->widget();
            gone->hide();
            gone->deleteLater();
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            look::ElidedLabel* label = nullptr;
            if (static_cast<int>(i) < list->count()) {
                label = static_cast<look::ElidedLabel*>(list->itemAt(static_cast<int>(i))->widget());
            } else {
                // One line, cut at its tail to the card's width; the text itself stays whole.
                label = new look::ElidedLabel(QString(), Qt::ElideRight, owner);
                label->setObjectName(QStringLiteral("otherLine"));
                label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
                list->addWidget(label);
                label->show();
            }
            label->setText(lines[i]);
        }
    });
}

}  // namespace fremo::app::visual
