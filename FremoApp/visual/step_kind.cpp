#include "FremoApp/visual/step_kind.hpp"

#include <QRegularExpression>

#include <algorithm>

#include "FremoApp/visual/visual_copy.hpp"

namespace fremo::app::visual {

namespace {
struct KindInfo {
    const char* title;
    const char* symbol;
};

const KindInfo infos[] = {
    {"editors.kindWait", "clock"},
    {"editors.kindWaitFor", "eye"},
    {"editors.kindClick", "cursorarrow.click"},
    {"editors.kindClickAt", "cursorarrow.click"},
    {"editors.kindDoubleClick", "cursorarrow.click.2"},
    {"editors.kindDoubleClickAt", "cursorarrow.click.2"},
    {"editors.kindPress", "command"},
    {"editors.kindType", "keyboard"},
    {"editors.kindClickMenuBarItem", "menubar.rectangle"},
    {"editors.kindResizeWindow", "arrow.up.left.and.arrow.down.right"},
    {"editors.kindCaptureWindow", "camera"},
    {"editors.kindCaptureScreen", "rectangle.dashed"},
    {"editors.kindCaptureFullScreen", "display"},
    {"editors.kindAppearance", "circle.lefthalf.filled"},
    {"editors.kindDesktop", "wand.and.sparkles"},
    {"editors.kindBackground", "photo"},
    {"editors.kindPlace", "arrow.up.left.and.down.right.magnifyingglass"},
    {"editors.kindShadow", "shadow"},
    {"editors.kindRestart", "arrow.clockwise"},
};

std::vector<StepKind> range(int from, int to) {
    std::vector<StepKind> kinds;
    for (int i = from; i < to; ++i) kinds.push_back(static_cast<StepKind>(i));
    return kinds;
}
}  // namespace

const std::vector<StepKind>& allStepKinds() {
    static const auto kinds = range(0, 19);
    return kinds;
}
const std::vector<StepKind>& stepKinds() {
    static const auto kinds = range(0, 13);
    return kinds;
}
const std::vector<StepKind>& blockKinds() {
    static const auto kinds = range(0, 10);
    return kinds;
}
const std::vector<StepKind>& settingKinds() {
    static const auto kinds = range(13, 19);
    return kinds;
}

StepKind kindOf(const EditableStep& step) { return static_cast<StepKind>(step.value.index()); }

const char* titleKey(StepKind kind) { return infos[static_cast<int>(kind)].title; }
QString title(StepKind kind) { return text(titleKey(kind)); }
QString symbol(StepKind kind) { return QString::fromLatin1(infos[static_cast<int>(kind)].symbol); }

EditableStep blank(StepKind kind) {
    using S = EditableStep;
    switch (kind) {
        case StepKind::wait: return S::Wait{1.0};
        case StepKind::waitFor: return S::WaitFor{"", S::defaultWaitForLimit};
        case StepKind::click: return S::Click{""};
        case StepKind::clickAt: return S::ClickAt{Point2{0, 0}};
        case StepKind::doubleClick: return S::DoubleClick{""};
        case StepKind::doubleClickAt: return S::DoubleClickAt{Point2{0, 0}};
        case StepKind::press: {
            KeyCombo combo;
            combo.key = "return";
            return S::Press{combo};
        }
        case StepKind::type: return S::Type{""};
        case StepKind::clickMenuBarItem: return S::ClickMenuBarItem{};
        case StepKind::resizeWindow: return S::ResizeWindow{WindowSize::points(Size2{900, 600})};
        case StepKind::captureWindow: return S::CaptureWindow{std::nullopt, std::nullopt, false};
        case StepKind::captureScreen: return S::CaptureScreen{Size2{560, 380}, Point2{-180, 0}};
        case StepKind::captureFullScreen: return S::CaptureFullScreen{};
        case StepKind::appearance: return S::Appearance{{Appearance::light, Appearance::dark}};
        case StepKind::desktop: return S::Desktop{Desktop::clean};
        case StepKind::background: return S::Background{std::nullopt};
        case StepKind::place: return S::Place{Placement::center()};
        case StepKind::shadow: return S::Shadow{false};
        case StepKind::restart: return S::Restart{true};
    }
    return S::Wait{1.0};
}

std::optional<QString> lineSymbol(const ShotLine& line) {
    if (const auto* step = line.editableStep()) return symbol(kindOf(*step));
    return std::nullopt;
}

bool moveLine(std::vector<ShotLine>& lines, std::size_t from, std::size_t toOffset) {
    if (from >= lines.size() || toOffset > lines.size()) return false;
    ShotLine moving = lines[from];
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(from));
    // The offset names a position before the removal; everything after the removed line shifted up by one.
    const std::size_t at = toOffset > from ? toOffset - 1 : toOffset;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(moving));
    return true;
}

std::optional<long long> parseDropPayload(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    if (!number.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

std::optional<std::size_t> dropOffset(long long dragged, std::size_t target, const std::vector<std::size_t>& steps) {
    if (dragged < 0) return std::nullopt;
    const auto from = static_cast<std::size_t>(dragged);
    if (from == target) return std::nullopt;
    if (std::find(steps.begin(), steps.end(), from) == steps.end()) return std::nullopt;
    return from < target ? target + 1 : target;
}

}  // namespace fremo::app::visual
