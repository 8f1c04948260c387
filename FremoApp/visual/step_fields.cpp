#include "FremoApp/visual/step_fields.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "FremoApp/gallery/gallery_views.hpp"
#include "FremoApp/model/app_model.hpp"
#include "FremoApp/model/key_names.hpp"
#include "FremoApp/visual/fields.hpp"
#include "FremoApp/visual/flow_row.hpp"
#include "FremoApp/visual/step_kind.hpp"
#include "FremoApp/visual/visual_copy.hpp"
#include "FremoApp/visual/visual_style.hpp"

namespace fremo::app::visual {

namespace {
using S = EditableStep;

// A row of fields, which wraps when the card is too narrow for it.
FlowRow* rowLayout(int spacing = 8) { return new FlowRow(spacing); }

// The label of a click, a double click or a wait for a label.
std::string labelOf(const EditableStep& step) {
    if (const auto* c = step.as<S::Click>()) return c->label;
    if (const auto* c = step.as<S::DoubleClick>()) return c->label;
    if (const auto* c = step.as<S::WaitFor>()) return c->label;
    return {};
}

const char* const heldKeys[] = {"f13", "f14", "f15", "f16", "f17", "f18", "f19", "f20"};
}  // namespace

StepFields::StepFields(FieldsContext context, EditableStep step, std::function<void(EditableStep)> change,
                       std::function<void(EditableStep)> pickChange, QWidget* parent)
    : QWidget(parent),
      context_(std::move(context)),
      step_(std::move(step)),
      change_(std::move(change)),
      pickChange_(std::move(pickChange)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
}

int StepFields::shape(const EditableStep& step) const {
    int sub = 0;
    if (const auto* r = step.as<S::ResizeWindow>()) sub = static_cast<int>(r->size.value.index());
    if (const auto* c = step.as<S::CaptureWindow>()) sub = c->area ? 1 : 0;
    if (const auto* p = step.as<S::Place>()) sub = static_cast<int>(p->placement.value.index());
    return static_cast<int>(step.value.index()) * 8 + sub;
}

void StepFields::setStep(const EditableStep& step) {
    if (step == step_ && shape_ == shape(step)) return;
    step_ = step;
    if (shape(step) == shape_) {
        for (const auto& update : updaters_) update();
        return;
    }
    build();
}

void StepFields::tearDown() {
    for (auto* field : findChildren<DraftField*>()) field->tearDown();
}

void StepFields::build() {
    if (body_) {
        tearDown();
        // Out of the tree at once, so nothing finds the old fields any more.
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    updaters_.clear();
    shape_ = shape(step_);
    body_ = new QWidget(this);
    layout()->addWidget(body_);
    body_->show();
    auto* row = rowLayout();
    body_->setLayout(row);

    auto change = [this](EditableStep step) {
        if (change_) change_(std::move(step));
    };
    (void)change;

    const auto pickLabel = [this](std::function<EditableStep(const QString&)> rule) {
        return pickButton("editors.pickLabel", "editors.pickLabelHelp", [this, rule] {
            auto pickChange = pickChange_;
            context_.hooks.pickTools->pickLabel(*context_.model, [pickChange, rule](const QString& label) {
                if (pickChange) pickChange(rule(label));
            });
        });
    };
    const auto labelField = [this](std::function<EditableStep(const QString&)> make) {
        auto* field = textField([](const EditableStep& st) { return q(labelOf(st)); }, "editors.label", 240, make);
        static_cast<DraftField*>(field)->setPreferredWidth(240);
        return field;
    };

    switch (kindOf(step_)) {
        case StepKind::wait:
            row->addWidget(together({number(
                                         "editors.numberSeconds", [](const S& st) { return st.as<S::Wait>()->seconds; },
                                         [](double n) { return S::Wait{n}; }),
                                     noteOf("editors.seconds")}));
            break;
        case StepKind::waitFor: {
            auto* column = new QVBoxLayout;
            column->setSpacing(8);
            auto* first = rowLayout();
            first->addWidget(labelField([this](const QString& t) {
                return S::WaitFor{s(t), step_.as<S::WaitFor>()->upTo};
            }));
            // The limit is the one shown when the panel opened.
            first->addWidget(pickButton("editors.pickLabel", "editors.pickLabelHelp", [this] {
                const double limit = step_.as<S::WaitFor>()->upTo;
                auto pickChange = pickChange_;
                context_.hooks.pickTools->pickLabel(*context_.model, [pickChange, limit](const QString& label) {
                    if (pickChange) pickChange(S::WaitFor{s(label), limit});
                });
            }));
            first->addStretch(1);
            auto* second = rowLayout();
            second->addWidget(together(
                {noteOf("editors.upTo"),
                 number("editors.numberSeconds", [](const S& st) { return st.as<S::WaitFor>()->upTo; },
                        [this](double n) { return S::WaitFor{step_.as<S::WaitFor>()->label, n}; }),
                 noteOf("editors.seconds")}));
            second->addStretch(1);
            column->addLayout(first);
            column->addLayout(second);
            row->addLayout(column);
            break;
        }
        case StepKind::click:
            row->addWidget(labelField([](const QString& t) { return S::Click{s(t)}; }));
            row->addWidget(pickLabel([](const QString& t) { return S::Click{s(t)}; }));
            break;
        case StepKind::doubleClick:
            row->addWidget(labelField([](const QString& t) { return S::DoubleClick{s(t)}; }));
            row->addWidget(pickLabel([](const QString& t) { return S::DoubleClick{s(t)}; }));
            break;
        case StepKind::clickAt:
        case StepKind::doubleClickAt: {
            const bool isDouble = kindOf(step_) == StepKind::doubleClickAt;
            const auto point = [](const S& st) {
                if (const auto* c = st.as<S::ClickAt>()) return c->point;
                return st.as<S::DoubleClickAt>()->point;
            };
            const auto make = [isDouble](Point2 p) -> S {
                if (isDouble) return S::DoubleClickAt{p};
                return S::ClickAt{p};
            };
            row->addWidget(together(
                {number("editors.numberX", [point](const S& st) { return point(st).x; },
                        [this, point, make](double n) { return make(Point2{n, point(step_).y}); }),
                 number("editors.numberY", [point](const S& st) { return point(st).y; },
                        [this, point, make](double n) { return make(Point2{point(step_).x, n}); })}));
            row->addWidget(noteOf("editors.inTheWindow"));
            break;
        }
        case StepKind::press: {
            auto* column = new QVBoxLayout;
            column->setSpacing(8);
            auto* first = rowLayout();
            // The modifiers as the Mac writes them, in the order of the language's words; shown in this
            // desktop's names.
            const QChar glyphs[] = {QChar(0x2318), QChar(0x21E7), QChar(0x2325), QChar(0x2303)};
            const auto& modifiers = KeyCombo::allModifiers();
            std::vector<QWidget*> toggles;
            for (std::size_t i = 0; i < modifiers.size(); ++i) {
                const auto modifier = modifiers[i];
                auto* toggle = new QToolButton(body_);
                toggle->setCheckable(true);
                toggle->setText(desktopModifierName(glyphs[i]));
                toggle->setMinimumWidth(16);
                const QString word = q(std::string(rawValue(modifier)));
                toggle->setObjectName(QStringLiteral("modifier.") + word);
                toggle->setToolTip(word);
                toggle->setAccessibleName(word);
                const auto update = [this, toggle, modifier] {
                    QSignalBlocker block(toggle);
                    toggle->setChecked(step_.as<S::Press>()->combo.modifiers.count(modifier) > 0);
                };
                update();
                updaters_.push_back(update);
                connect(toggle, &QToolButton::toggled, this, [this, modifier](bool on) {
                    KeyCombo combo = step_.as<S::Press>()->combo;
                    if (on) combo.modifiers.insert(modifier);
                    else combo.modifiers.erase(modifier);
                    if (change_) change_(S::Press{combo});
                });
                toggles.push_back(toggle);
            }
            first->addWidget(together(toggles));
            std::vector<std::pair<QString, int>> entries = {{visual::text("editors.noHeldKey"), 0}};
            for (int i = 0; i < 8; ++i) entries.emplace_back(QStringLiteral("F%1").arg(13 + i), i + 1);
            entries.emplace_back(visual::text("editors.capsLock"), 9);
            const auto heldValue = [](int entry) -> std::string {
                if (entry == 0) return {};
                if (entry == 9) return "capslock";
                return heldKeys[entry - 1];
            };
            auto* hold = picker(
                "editors.hold", entries,
                [heldValue](const S& st) {
                    const auto& held = st.as<S::Press>()->combo.held;
                    if (held.empty()) return 0;
                    for (int i = 0; i <= 9; ++i) {
                        if (heldValue(i) == held.front()) return i;
                    }
                    return -1;
                },
                [this, heldValue](int entry) {
                    KeyCombo combo = step_.as<S::Press>()->combo;
                    combo.held.clear();
                    if (entry != 0) combo.held.push_back(heldValue(entry));
                    return S::Press{combo};
                });
            setHelp(hold, "editors.holdHelp");
            first->addWidget(hold);
            auto* key = textField([](const S& st) { return q(st.as<S::Press>()->combo.key); }, "editors.key", 90,
                             [this](const QString& t) {
                                 KeyCombo combo = step_.as<S::Press>()->combo;
                                 combo.key = s(t);
                                 return S::Press{combo};
                             });
            first->addWidget(key);
            first->addStretch(1);
            column->addLayout(first);
            column->addWidget(check("editors.withoutFocus", "editors.withoutFocusHelp",
                                    [](const S& st) { return st.as<S::Press>()->combo.withoutFocus; },
                                    [this](bool on) {
                                        KeyCombo combo = step_.as<S::Press>()->combo;
                                        combo.withoutFocus = on;
                                        return S::Press{combo};
                                    }));
            row->addLayout(column);
            break;
        }
        case StepKind::type:
            row->addWidget(textField([](const S& st) { return q(st.as<S::Type>()->text); }, "editors.typeText", 360,
                                [](const QString& t) { return S::Type{s(t)}; }));
            break;
        case StepKind::clickMenuBarItem:
            row->addWidget(noteOf("editors.menuBarItemNote"));
            break;
        case StepKind::resizeWindow: {
            const auto* size = step_.as<S::ResizeWindow>();
            row->addWidget(picker(
                "editors.windowSize",
                {{visual::text("editors.windowSize.points"), 0},
                 {visual::text("editors.windowSize.maximized"), 1},
                 {visual::text("editors.windowSize.fullScreen"), 2}},
                [](const S& st) { return static_cast<int>(st.as<S::ResizeWindow>()->size.value.index()); },
                [this](int choice) -> S {
                    if (choice == 1) return S::ResizeWindow{WindowSize::maximized()};
                    if (choice == 2) return S::ResizeWindow{WindowSize::fullScreen()};
                    const auto* points = std::get_if<WindowSize::Points>(&step_.as<S::ResizeWindow>()->size.value);
                    return S::ResizeWindow{WindowSize::points(points ? points->size : Size2{900, 600})};
                }));
            if (std::holds_alternative<WindowSize::Maximized>(size->size.value)) {
                row->addWidget(noteOf("editors.windowSize.maximizedNote"));
            } else if (std::holds_alternative<WindowSize::FullScreen>(size->size.value)) {
                row->addWidget(noteOf("editors.windowSize.fullScreenNote"));
            } else {
                const auto sizeOf = [](const S& st) {
                    return std::get<WindowSize::Points>(st.as<S::ResizeWindow>()->size.value).size;
                };
                row->addWidget(together(
                    {number("editors.numberWidth", [sizeOf](const S& st) { return sizeOf(st).width; },
                            [this, sizeOf](double n) {
                                return S::ResizeWindow{WindowSize::points({n, sizeOf(step_).height})};
                            }),
                     note(QStringLiteral("\u00D7"), body_),
                     number("editors.numberHeight", [sizeOf](const S& st) { return sizeOf(st).height; },
                            [this, sizeOf](double n) {
                                return S::ResizeWindow{WindowSize::points({sizeOf(step_).width, n})};
                            })}));
                row->addWidget(sizeHint([sizeOf](const S& st) { return sizeOf(st); }));
                row->addWidget(pickButton("editors.pickSize", "editors.pickSizeHelp", [this] {
                    auto pickChange = pickChange_;
                    context_.hooks.pickTools->pickSize(*context_.model, [pickChange](Size2 size) {
                        if (pickChange) pickChange(S::ResizeWindow{WindowSize::points(size)});
                    });
                }));
            }
            break;
        }
        case StepKind::captureWindow: {
            auto* column = new QVBoxLayout;
            column->setSpacing(8);
            auto* first = rowLayout();
            auto* title = textField(
                [](const S& st) { return q(st.as<S::CaptureWindow>()->title.value_or("")); }, "editors.anyWindow",
                240,
                [this](const QString& t) {
                    S::CaptureWindow capture = *step_.as<S::CaptureWindow>();
                    capture.title = t.isEmpty() ? std::nullopt : std::optional<std::string>(s(t));
                    return capture;
                },
                "editors.captureTitleHelp");
            title->setFixedWidth(240);
            first->addWidget(title);
            const bool hasArea = step_.as<S::CaptureWindow>()->area.has_value();
            if (hasArea) {
                using Part = std::function<double&(Capture::Rectangle&)>;
                const auto areaNumber = [this](const char* name, Part part) {
                    return number(
                        name,
                        [part](const S& st) {
                            auto area = *st.as<S::CaptureWindow>()->area;
                            return part(area);
                        },
                        [this, part](double n) {
                            S::CaptureWindow capture = *step_.as<S::CaptureWindow>();
                            part(*capture.area) = n;
                            return capture;
                        });
                };
                first->addWidget(together(
                    {areaNumber("editors.numberWidth", [](Capture::Rectangle& r) -> double& { return r.size.width; }),
                     note(QStringLiteral("\u00D7"), body_),
                     areaNumber("editors.numberHeight",
                                [](Capture::Rectangle& r) -> double& { return r.size.height; })}));
                first->addWidget(together(
                    {noteOf("editors.at"),
                     areaNumber("editors.numberX", [](Capture::Rectangle& r) -> double& { return r.at.x; }),
                     areaNumber("editors.numberY", [](Capture::Rectangle& r) -> double& { return r.at.y; })}));
            }
            first->addStretch(1);
            auto* second = rowLayout(16);
            second->addWidget(check("editors.overlay", "editors.overlayHelp",
                                    [](const S& st) { return st.as<S::CaptureWindow>()->withOverlay; },
                                    [this](bool on) {
                                        S::CaptureWindow capture = *step_.as<S::CaptureWindow>();
                                        capture.withOverlay = on;
                                        return capture;
                                    }));
            second->addWidget(check("editors.area", "editors.areaHelp",
                                    [](const S& st) { return st.as<S::CaptureWindow>()->area.has_value(); },
                                    [this](bool on) {
                                        S::CaptureWindow capture = *step_.as<S::CaptureWindow>();
                                        if (on) capture.area = Capture::Rectangle{Size2{400, 300}, Point2{0, 0}};
                                        else capture.area.reset();
                                        return capture;
                                    }));
            if (context_.shot) {
                auto* button = pickButton("editors.pickArea", "editors.pickAreaHelp", [this] {
                    const S::CaptureWindow shown = *step_.as<S::CaptureWindow>();
                    if (!shown.area) return;
                    const Frame current{shown.area->at, shown.area->size};
                    auto pickChange = pickChange_;
                    context_.hooks.pickTools->pickArea(
                        *context_.model, *context_.shot, AreaMode::window, current, [pickChange, shown](Frame frame) {
                            S::CaptureWindow capture = shown;
                            capture.area = Capture::Rectangle{frame.size, frame.origin};
                            if (pickChange) pickChange(capture);
                        });
                });
                // Without an area the button keeps its place but can be neither seen nor pressed.
                QSizePolicy policy = button->sizePolicy();
                policy.setRetainSizeWhenHidden(true);
                button->setSizePolicy(policy);
                button->setVisible(hasArea);
                second->addWidget(button);
            }
            second->addStretch(1);
            column->addLayout(first);
            column->addLayout(second);
            row->addLayout(column);
            break;
        }
        case StepKind::captureScreen: {
            auto* column = new QVBoxLayout;
            column->setSpacing(8);
            auto* first = rowLayout();
            using Part = std::function<double&(S::CaptureScreen&)>;
            const auto part = [this](const char* name, Part get) {
                return number(
                    name,
                    [get](const S& st) {
                        auto capture = *st.as<S::CaptureScreen>();
                        return get(capture);
                    },
                    [this, get](double n) {
                        S::CaptureScreen capture = *step_.as<S::CaptureScreen>();
                        get(capture) = n;
                        return capture;
                    });
            };
            first->addWidget(
                together({part("editors.numberWidth", [](S::CaptureScreen& c) -> double& { return c.size.width; }),
                          note(QStringLiteral("\u00D7"), body_),
                          part("editors.numberHeight", [](S::CaptureScreen& c) -> double& { return c.size.height; })}));
            first->addWidget(
                together({noteOf("editors.at"),
                          part("editors.numberX", [](S::CaptureScreen& c) -> double& { return c.at.x; }),
                          part("editors.numberY", [](S::CaptureScreen& c) -> double& { return c.at.y; })}));
            first->addStretch(1);
            auto* second = rowLayout(16);
            second->addWidget(noteOf("editors.fromWindowCorner"));
            if (context_.shot) {
                second->addWidget(pickButton("editors.pickArea", "editors.pickAreaHelp", [this] {
                    const S::CaptureScreen shown = *step_.as<S::CaptureScreen>();
                    auto pickChange = pickChange_;
                    context_.hooks.pickTools->pickArea(*context_.model, *context_.shot, AreaMode::screen,
                                                       Frame{shown.at, shown.size}, [pickChange](Frame frame) {
                                                           if (pickChange) pickChange(S::CaptureScreen{frame.size, frame.origin});
                                                       });
                }));
            }
            second->addStretch(1);
            column->addLayout(first);
            column->addLayout(second);
            row->addLayout(column);
            break;
        }
        case StepKind::captureFullScreen:
            row->addWidget(noteOf("editors.wholeDisplay"));
            break;
        case StepKind::appearance: {
            row->addWidget(picker(
                "editors.appearance",
                {{visual::text("editors.light"), 0}, {visual::text("editors.dark"), 1}, {visual::text("editors.lightAndDark"), 2}},
                [](const S& st) {
                    const auto& list = st.as<S::Appearance>()->appearances;
                    if (list == std::vector<Appearance>{Appearance::light}) return 0;
                    if (list == std::vector<Appearance>{Appearance::dark}) return 1;
                    return 2;
                },
                [](int choice) -> S {
                    if (choice == 0) return S::Appearance{{Appearance::light}};
                    if (choice == 1) return S::Appearance{{Appearance::dark}};
                    return S::Appearance{{Appearance::light, Appearance::dark}};
                }));
            row->addWidget(noteOf("editors.appearanceNote"));
            break;
        }
        case StepKind::desktop: {
            // A segmented picker: two buttons of which one is always pressed.
            auto* group = new QButtonGroup(body_);
            group->setExclusive(true);
            auto* segments = new QWidget(body_);
            segments->setObjectName(QStringLiteral("editors.desktop"));
            segments->setAccessibleName(visual::text("editors.desktop"));
            auto* segmentRow = new QHBoxLayout;
            segmentRow->setContentsMargins(0, 0, 0, 0);
            segmentRow->setSpacing(0);
            segments->setLayout(segmentRow);
            const std::pair<const char*, Desktop> choices[] = {{"editors.desktopClean", Desktop::clean},
                                                               {"editors.desktopAsIs", Desktop::asIs}};
            for (const auto& [key, value] : choices) {
                auto* segment = new QToolButton(segments);
                segment->setObjectName(QString::fromLatin1(key));
                segment->setText(visual::text(key));
                segment->setCheckable(true);
                group->addButton(segment);
                segmentRow->addWidget(segment);
                const Desktop desktop = value;
                const auto update = [this, segment, desktop] {
                    QSignalBlocker block(segment);
                    segment->setChecked(step_.as<S::Desktop>()->desktop == desktop);
                };
                update();
                updaters_.push_back(update);
                connect(segment, &QToolButton::clicked, this, [this, desktop] {
                    if (change_) change_(S::Desktop{desktop});
                });
            }
            row->addWidget(segments);
            auto* desktopNote = note(QString(), body_);
            desktopNote->setWordWrap(true);
            const auto update = [this, desktopNote] {
                const bool clean = step_.as<S::Desktop>()->desktop == Desktop::clean;
                const char* key = clean ? "editors.desktopCleanNote" : "editors.desktopAsIsNote";
                desktopNote->setText(visual::text(key));
                desktopNote->setObjectName(QString::fromLatin1(key));
            };
            update();
            updaters_.push_back(update);
            row->addWidget(desktopNote);
            break;
        }
        case StepKind::background: {
            row->addWidget(textField([](const S& st) { return q(st.as<S::Background>()->path.value_or("")); },
                                "editors.imagePathPrompt", 360, [](const QString& t) {
                                    return S::Background{t.isEmpty() ? std::nullopt
                                                                     : std::optional<std::string>(s(t))};
                                }));
            auto* choose = new QPushButton(visual::text("editors.choose"), body_);
            choose->setObjectName(QStringLiteral("editors.choose"));
            connect(choose, &QPushButton::clicked, this, [this] {
                const auto path = context_.hooks.choosePath(PathKind::image, context_.base);
                if (path && change_) change_(S::Background{s(*path)});
            });
            row->addWidget(choose);
            auto* none = noteOf("editors.noBackground");
            const auto update = [this, none] { none->setVisible(!step_.as<S::Background>()->path); };
            update();
            updaters_.push_back(update);
            row->addWidget(none);
            break;
        }
        case StepKind::place: {
            row->addWidget(picker(
                "editors.position", {{visual::text("editors.center"), 0}, {visual::text("editors.custom"), 1}},
                [](const S& st) { return st.as<S::Place>()->placement.point() ? 1 : 0; },
                [](int choice) -> S {
                    if (choice == 0) return S::Place{Placement::center()};
                    return S::Place{Placement::at({0, 0})};
                }));
            if (step_.as<S::Place>()->placement.point()) {
                const auto pointOf = [](const S& st) { return *st.as<S::Place>()->placement.point(); };
                row->addWidget(together(
                    {number("editors.numberX", [pointOf](const S& st) { return pointOf(st).x; },
                            [this, pointOf](double n) { return S::Place{Placement::at({n, pointOf(step_).y})}; }),
                     number("editors.numberY", [pointOf](const S& st) { return pointOf(st).y; },
                            [this, pointOf](double n) { return S::Place{Placement::at({pointOf(step_).x, n})}; })}));
                row->addWidget(noteOf("editors.pixelsFromBackgroundCorner"));
            }
            break;
        }
        case StepKind::shadow:
            row->addWidget(check("editors.shadowUnderCapture", nullptr,
                                 [](const S& st) { return st.as<S::Shadow>()->enabled; },
                                 [](bool on) { return S::Shadow{on}; }));
            break;
        case StepKind::restart:
            row->addWidget(check("editors.restartBeforeShot", nullptr,
                                 [](const S& st) { return st.as<S::Restart>()->enabled; },
                                 [](bool on) { return S::Restart{on}; }));
            break;
    }
    row->addStretch(1);
}

QWidget* StepFields::number(const char* nameKey, std::function<double(const EditableStep&)> read,
                            std::function<EditableStep(double)> make) {
    auto* field = new NumberField(false, 64, body_);
    setSpokenName(field, nameKey);
    const auto update = [this, field, read] { field->setValue(read(step_)); };
    update();
    updaters_.push_back(update);
    field->onCommit = [this, make](double n) {
        if (change_) change_(make(n));
    };
    return field;
}

QWidget* StepFields::textField(std::function<QString(const EditableStep&)> read, const char* promptKey, int width,
                          std::function<EditableStep(const QString&)> make, const char* helpKey) {
    auto* field = new CommitField(visual::text(promptKey), body_);
    field->setObjectName(QString::fromLatin1(promptKey));
    field->setMaximumWidth(width);
    if (helpKey) setHelp(field, helpKey);
    const auto update = [this, field, read] { field->setValue(read(step_)); };
    update();
    updaters_.push_back(update);
    field->onCommit = [this, make](const QString& t) {
        if (change_) change_(make(t));
    };
    return field;
}

QWidget* StepFields::check(const char* titleKey, const char* helpKey, std::function<bool(const EditableStep&)> read,
                           std::function<EditableStep(bool)> make) {
    auto* box = new QCheckBox(visual::text(titleKey), body_);
    box->setObjectName(QString::fromLatin1(titleKey));
    if (helpKey) setHelp(box, helpKey);
    const auto update = [this, box, read] {
        QSignalBlocker block(box);
        box->setChecked(read(step_));
    };
    update();
    updaters_.push_back(update);
    connect(box, &QCheckBox::toggled, this, [this, make](bool on) {
        if (change_) change_(make(on));
    });
    return box;
}

QWidget* StepFields::picker(const char* titleKey, const std::vector<std::pair<QString, int>>& entries,
                            std::function<int(const EditableStep&)> read, std::function<EditableStep(int)> make) {
    auto* combo = new QComboBox(body_);
    combo->setObjectName(QString::fromLatin1(titleKey));
    combo->setAccessibleName(visual::text(titleKey));
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    combo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (const auto& [label, value] : entries) combo->addItem(label, value);
    const auto update = [this, combo, read] {
        QSignalBlocker block(combo);
        combo->setCurrentIndex(combo->findData(read(step_)));
    };
    update();
    updaters_.push_back(update);
    connect(combo, &QComboBox::activated, this, [this, combo, make](int index) {
        if (change_) change_(make(combo->itemData(index).toInt()));
    });
    return combo;
}

QWidget* StepFields::together(const std::vector<QWidget*>& parts) {
    auto* group = new QWidget(body_);
    auto* line = new QHBoxLayout(group);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    for (QWidget* part : parts) {
        // A note inside a group keeps to one line.
        if (auto* label = qobject_cast<QLabel*>(part)) label->setWordWrap(false);
        line->addWidget(part);
    }
    return group;
}

QWidget* StepFields::sizeHint(std::function<Size2(const EditableStep&)> read) {
    // What the size comes to in pixels on this screen; a new hint for each new size.
    auto* slot = new QWidget(body_);
    auto* layout = new QHBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    auto shown = std::make_shared<Size2>(read(step_));
    layout->addWidget(makeSizeHint(QSizeF(shown->width, shown->height), slot));
    updaters_.push_back([this, read, shown, layout, slot] {
        const Size2 size = read(step_);
        if (size.width == shown->width && size.height == shown->height) return;
        *shown = size;
        if (auto* old = layout->takeAt(0)) {
            delete old->widget();
            delete old;
        }
        layout->addWidget(makeSizeHint(QSizeF(size.width, size.height), slot));
    });
    return slot;
}

QWidget* StepFields::noteOf(const char* key) {
    auto* label = note(visual::text(key), body_);
    label->setObjectName(QString::fromLatin1(key));
    label->setWordWrap(true);
    return label;
}

QWidget* StepFields::pickButton(const char* titleKey, const char* helpKey, std::function<void()> press) {
    auto* button = new QPushButton(visual::text(titleKey), body_);
    button->setObjectName(QString::fromLatin1(titleKey));
    setHelp(button, helpKey);
    AppModel* model = context_.model;
    button->setEnabled(!model->isRunning());
    connect(model, &AppModel::isRunningChanged, button, [button, model] { button->setEnabled(!model->isRunning()); });
    connect(button, &QPushButton::clicked, this, [press] { press(); });
    return button;
}

}  // namespace fremo::app::visual
