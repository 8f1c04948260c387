// One step against the running application: waits with their limits, clicks that must land on the
// application, keys and text, the menu bar icon, resizing, and captures with their notes and pictures.
#include <algorithm>
#include <cmath>

#include "core/language/text.hpp"
#include "core/runner/runner_internal.hpp"

namespace fremo::runner {

namespace {

constexpr double waitSlice = 0.25;
constexpr double labelPollInterval = 0.3;
constexpr double clickLabelLimit = 10;
constexpr double checkPollInterval = 0.2;
constexpr double checkLimit = 5;
constexpr double resizeWindowLimit = 10;
constexpr double settleBeforeCapture = 0.3;
constexpr double sizeTolerance = 2;
constexpr std::size_t maxLabelsSeen = 200;
const char* const appQuit = "the app has quit";

// Whether the launch's process still runs. A target that ends in the middle of a step is reported as such at
// once, instead of waiting out the step's limit and then blaming the label, the focus or the window.
bool launchRuns(const StepContext& context) {
    const auto& launcher = context.ports.launcher;
    return !launcher || launcher->isRunning(context.launch.process);
}

// Waits until `test` holds: tested once at once, then after every interval. Fails with "stopped" when the stop
// signal is set, with "the app has quit" when the launch no longer runs, and with the message of `failure` once
// the limit has passed.
template <class Test, class Failure>
void poll(StepContext& context, double interval, double limit, Test test, Failure failure) {
    Clock& clock = *context.ports.clock;
    const Instant start = clock.now();
    if (test()) return;
    while (true) {
        if (isStopped(context.ports)) throw FremoRunError("stopped");
        if (!launchRuns(context)) throw FremoRunError(appQuit);
        if (secondsBetween(start, clock.now()) >= limit) throw FremoRunError(failure());
        clock.sleep(interval);
        if (test()) return;
    }
}

std::string labelsSeen(std::vector<std::string> labels) {
    labels = sortedLabels(std::move(labels));
    std::string out;
    for (std::size_t i = 0; i < labels.size() && i < maxLabelsSeen; ++i) {
        if (i > 0) out += " | ";
        out += escapeControls(labels[i]);
    }
    if (labels.size() > maxLabelsSeen) out += " | \u2026";
    return out;
}

ElementFrame locateLabel(StepContext& context, const std::string& label, double limit) {
    std::optional<ElementFrame> found;
    poll(
        context, labelPollInterval, limit,
        [&] {
            found = context.ports.ui->locateElement(context.pid(), label);
            return found.has_value();
        },
        [&] {
            return "nothing says \"" + escapeControls(label) +
                   "\". Labels seen: " + labelsSeen(context.ports.ui->allLabels(context.pid()));
        });
    return *found;
}

void ensureClickLands(StepContext& context, const Point2& point) {
    const std::string message = "the click at " + truncatedText(point.x) + "," + truncatedText(point.y) +
                                " would land on another app, not the one being shot";
    poll(
        context, checkPollInterval, checkLimit, [&] { return context.ports.ui->ownsPoint(point, context.pid()); },
        [&] { return message; });
}

void pollCheck(StepContext& context, const std::string& message, bool (UIDriver::*check)(std::int32_t)) {
    UIDriver& ui = *context.ports.ui;
    poll(
        context, checkPollInterval, checkLimit, [&] { return (ui.*check)(context.pid()); },
        [&] { return message; });
}

// Clicks or double-clicks the target: a point as written, or the centre of the labelled element; nothing is
// clicked unless the click would land on the application.
void clickTarget(StepContext& context, const ClickTarget& target, void (UIDriver::*click)(const Point2&)) {
    Point2 point;
    if (const auto* written = std::get_if<ClickTarget::Point>(&target.value))
        point = written->point;
    else
        point = locateLabel(context, std::get<ClickTarget::Label>(target.value).text, clickLabelLimit).center();
    ensureClickLands(context, point);
    UIDriver& ui = *context.ports.ui;
    (ui.*click)(point);
    if (auto reason = ui.unconfirmedClick())
        throw FremoRunError("could not confirm the click at " + truncatedText(point.x) + "," + truncatedText(point.y) +
                            ": " + *reason);
}

// A note on the shot, logged once however often it applies.
void addNotice(StepContext& context, const std::string& note, LineNumber line) {
    if (std::find(context.notices.begin(), context.notices.end(), note) != context.notices.end()) return;
    context.notices.push_back(note);
    logLine(context.log, "note: " + note, line);
}

void sizeNote(StepContext& context, const Capture& capture) {
    if (!std::holds_alternative<Capture::Window>(capture.subject) || !context.launch.requestedSize) return;
    auto window = context.ports.windows->window(context.pid(), std::nullopt);
    if (!window) return;
    const Size2 asked = *context.launch.requestedSize;
    const Size2 actual = window->frame.size;
    if (!(std::abs(actual.width - asked.width) > sizeTolerance ||
          std::abs(actual.height - asked.height) > sizeTolerance))
        return;
    const bool larger =
        actual.width > asked.width + sizeTolerance || actual.height > asked.height + sizeTolerance;
    const std::string note = "the window is " + truncatedText(actual.width) + " x " +
                             truncatedText(actual.height) + ", not the " + truncatedText(asked.width) + " x " +
                             truncatedText(asked.height) + " asked for: " +
                             (larger ? "the app is probably preventing it, with a minimum window size"
                                     : "the usable screen area or the app's own limits are smaller");
    addNotice(context, note, capture.line);
}

void runCapture(StepContext& context, const Capture& capture) {
    const RunnerPorts& ports = context.ports;
    if (auto window = ports.windows->window(context.pid(), std::nullopt)) {
        ports.ui->movePointer(window->frame);
        ports.clock->sleep(settleBeforeCapture);
    }

    CapturedImage picture;
    if (const auto* subject = std::get_if<Capture::Window>(&capture.subject)) {
        auto window = ports.windows->window(context.pid(), subject->title);
        if (!window) {
            if (subject->title)
                throw FremoRunError("no window titled \"" + escapeControls(*subject->title) + "\" to capture");
            throw FremoRunError("no window to capture");
        }
        picture = ports.capturer->captureWindow(window->id);
        if (subject->withOverlay) {
            CapturedImage screen = ports.capturer->captureScreenRect(window->frame, context.pid(), context.desktop);
            picture = ports.images->mask(picture, screen);
        }
        if (subject->area) picture = ports.images->crop(picture, Frame{subject->area->at, subject->area->size});
    } else if (const auto* screen = std::get_if<Capture::Screen>(&capture.subject)) {
        const Point2 origin = context.launch.referenceOrigin;
        const Frame rect{{origin.x + screen->at.x, origin.y + screen->at.y}, screen->size};
        picture = ports.capturer->captureScreenRect(rect, context.pid(), context.desktop);
    } else {
        picture = ports.capturer->captureFullScreen(context.launch.referenceOrigin, context.pid(), context.desktop);
    }
    if (!std::holds_alternative<Capture::Window>(capture.subject)) {
        if (auto note = ports.capturer->screenNote()) addNotice(context, *note, capture.line);
    }

    if (context.backdrop) {
        const Backdrop& backdrop = *context.backdrop;
        if (backdrop.image.pixelWidth() < picture.pixelWidth() ||
            backdrop.image.pixelHeight() < picture.pixelHeight())
            logLine(context.log, "the capture is bigger than the background, so its edges are cut off", capture.line);
        picture = ports.images->compose(picture, backdrop.image, backdrop.placement, backdrop.shadow);
    }

    if (auto problem = fileNameProblem(context.shotName)) throw FremoRunError(*problem);
    const std::string fileName =
        pictureFileName(context.shotName, context.shotAppearances, context.appearance, context.outputFormat);
    const std::string path = context.saveFolder + (context.saveFolder == "/" ? "" : "/") + fileName;
    ports.images->write(picture, path, context.outputFormat);
    context.savedFiles.push_back(path);
    logLine(context.log, "saved " + fileName, capture.line);
}

std::string clickTargetText(const ClickTarget& target) {
    if (const auto* point = std::get_if<ClickTarget::Point>(&target.value))
        return "at " + WindowSize::fremoNumber(point->point.x) + " " + WindowSize::fremoNumber(point->point.y);
    return "\"" + escapeControls(std::get<ClickTarget::Label>(target.value).text) + "\"";
}

}  // namespace

std::string describe(const Step& step) {
    if (const auto* wait = step.as<Step::Wait>()) return "wait " + text::doubleDescription(wait->seconds) + " seconds";
    if (const auto* waitFor = step.as<Step::WaitFor>()) return "wait for \"" + escapeControls(waitFor->label) + "\"";
    if (const auto* click = step.as<Step::Click>()) return "click " + clickTargetText(click->target);
    if (const auto* click = step.as<Step::DoubleClick>()) return "double click " + clickTargetText(click->target);
    if (const auto* press = step.as<Step::Press>()) {
        std::vector<std::string> parts(press->combo.held.begin(), press->combo.held.end());
        for (auto modifier : KeyCombo::allModifiers())
            if (press->combo.modifiers.count(modifier)) parts.emplace_back(rawValue(modifier));
        parts.push_back(press->combo.key);
        std::string keys;
        for (std::size_t i = 0; i < parts.size(); ++i) keys += (i ? "+" : "") + parts[i];
        return "press " + escapeControls(keys) + (press->combo.withoutFocus ? " without focus" : "");
    }
    if (const auto* type = step.as<Step::Type>()) return "type \"" + escapeControls(type->text) + "\"";
    if (step.is<Step::ClickMenuBarItem>()) return "click menu bar item";
    if (const auto* resize = step.as<Step::ResizeWindow>()) return "resize window " + resize->size.fremoWords();
    if (step.is<Step::Capture>()) return "capture";
    return {};
}

void runStep(const Step& step, StepContext& context) {
    const RunnerPorts& ports = context.ports;
    Launch& launch = context.launch;

    if (!launch.hasWindow) {
        if (auto window = ports.windows->window(context.pid(), std::nullopt)) noteWindow(launch, *window, ports);
    }

    if (const auto* capture = step.as<Step::Capture>()) sizeNote(context, capture->capture);
    if (const auto* resize = step.as<Step::ResizeWindow>()) {
        if (const auto* points = std::get_if<WindowSize::Points>(&resize->size.value))
            launch.requestedSize = points->size;
        else
            launch.requestedSize.reset();
    }

    logLine(context.log, describe(step), step.line());

    if (const auto* wait = step.as<Step::Wait>()) {
        double rest = wait->seconds;
        if (!(rest > 0)) return;
        do {
            if (isStopped(ports)) return;
            if (!launchRuns(context)) throw FremoRunError(appQuit);
            ports.clock->sleep(std::min(waitSlice, rest));
            rest -= waitSlice;
        } while (rest > 0);
    } else if (const auto* waitFor = step.as<Step::WaitFor>()) {
        locateLabel(context, waitFor->label, waitFor->upTo);
    } else if (const auto* click = step.as<Step::Click>()) {
        clickTarget(context, click->target, &UIDriver::click);
    } else if (const auto* click = step.as<Step::DoubleClick>()) {
        clickTarget(context, click->target, &UIDriver::doubleClick);
    } else if (const auto* press = step.as<Step::Press>()) {
        if (!press->combo.withoutFocus)
            pollCheck(context, "the app is not in front, so the keys would go to another app", &UIDriver::receivesKeys);
        ports.ui->press(press->combo);
    } else if (const auto* type = step.as<Step::Type>()) {
        pollCheck(context, "the app is not in front, so the text would go to another app", &UIDriver::receivesKeys);
        pollCheck(context,
                  "nothing in the app has keyboard focus to type into. Click the field first, or wait for it",
                  &UIDriver::focusedElementAcceptsText);
        ports.ui->typeText(type->text);
    } else if (step.is<Step::ClickMenuBarItem>()) {
        auto icon = ports.ui->clickMenuBarItem(context.pid());
        if (!icon) throw FremoRunError("no tray icon");
        launch.referenceOrigin = *icon;
    } else if (const auto* resize = step.as<Step::ResizeWindow>()) {
        poll(
            context, checkPollInterval, resizeWindowLimit,
            [&] { return ports.windows->window(context.pid(), std::nullopt).has_value(); },
            [] { return std::string("no window to resize"); });
        ports.ui->resizeWindow(context.pid(), resize->size);
        if (auto window = ports.windows->window(context.pid(), std::nullopt))
            launch.referenceOrigin = window->frame.origin;
    } else if (const auto* capture = step.as<Step::Capture>()) {
        runCapture(context, capture->capture);
    }
}

std::vector<const Step*> actionSteps(const std::vector<Step>& steps) {
    std::vector<const Step*> out;
    out.reserve(steps.size());
    for (const auto& step : steps)
        if (!step.isSetting()) out.push_back(&step);
    return out;
}

}  // namespace fremo::runner
