// Pick sessions: the target application launched for the pick tools, its labels, its window size, an area.
#include "FremoApp/model/app_model.hpp"
#include "FremoApp/model/app_copy.hpp"
#include "core/language/checker.hpp"

namespace fremo::app {

namespace {

AreaPick areaFailure(const QString& text) {
    AreaPick pick;
    pick.failure = text.toStdString();
    return pick;
}

PickedLabels labelsFailure(const QString& text) {
    PickedLabels labels;
    labels.failure = text.toStdString();
    return labels;
}

// The check of a pick: none when the script names an application, else the failure to report.
std::optional<QString> missingApp(const Checker::Result& checked) {
    if (checked.file.settings.appLine) return std::nullopt;
    if (!checked.diagnostics.empty()) return QString::fromStdString(checked.diagnostics.front().message);
    return AppCopy::text("model.pick.noAppLine");
}

}  // namespace

void AppModel::storePickSession(std::optional<PickSession> session) {
    // The session replaced is ended, so its application does not keep running unseen.
    if (pickSession_) {
        auto replaced = std::move(pickSession_);
        pickSession_.reset();
        replaced->end();
    }
    pickSession_ = std::move(session);
    emit pickSessionChanged();
}

bool AppModel::startPick(QString& failure) {
    if (fileURL_.isEmpty()) {
        failure = AppCopy::text("model.pick.saveFirst");
        return false;
    }
    if (isPickingElement_ || confirming_) return false;
    confirming_ = true;
    const bool agreed = handsOffAgreed();
    confirming_ = false;
    if (!agreed) {
        failure = AppCopy::text("model.pick.cancelled");
        return false;
    }
    // The warning let events through: a file closed or a pick begun meanwhile ends this request quietly.
    if (fileURL_.isEmpty() || isPickingElement_) return false;
    assign(isPickingElement_, true, &AppModel::isPickingElementChanged);
    pickStop_ = std::make_shared<StopSignal>();
    emit pickStopChanged();
    return true;
}

void AppModel::pickElement(bool sizing, std::function<void(PickedLabels)> completion) {
    QString failure;
    if (!startPick(failure)) {
        if (!failure.isEmpty()) completion(labelsFailure(failure));
        return;
    }
    assign(pickElementDismissedEarly_, false, &AppModel::pickElementDismissedEarlyChanged);
    const std::string text = text_.toStdString();
    const std::string folder = scriptFolder().toStdString();
    auto stop = pickStop_;
    auto done = std::make_shared<std::function<void(PickedLabels)>>(std::move(completion));

    mainQueue_.queue()->post([this, text, folder, stop, sizing, done] {
        auto checked = Checker::check(text, folder, *services_.fileExisting);
        if (auto failure = missingApp(checked)) {
            assign(isPickingElement_, false, &AppModel::isPickingElementChanged);
            (*done)(labelsFailure(*failure));
            return;
        }
        const RunnerPorts ports = services_.ports->make(stop);
        auto engine = services_.engine;
        auto file = std::make_shared<FremoFile>(std::move(checked.file));
        auto queue = mainQueue_.queue();
        services_.executor->run([this, queue, engine, ports, file, sizing, done] {
            PickSession session = sizing ? engine->launchForSizing(*file, ports) : engine->pickLabels(*file, ports);
            queue->post([this, session = std::move(session), done] {
                assign(isPickingElement_, false, &AppModel::isPickingElementChanged);
                if (pickElementDismissedEarly_) session.end();
                else storePickSession(session);
                (*done)(session.result);
            });
        });
    });
}

void AppModel::pickArea(const QString& shot, std::function<void(AreaPick)> completion) {
    QString failure;
    if (!startPick(failure)) {
        if (!failure.isEmpty()) completion(areaFailure(failure));
        return;
    }
    const std::string text = text_.toStdString();
    const std::string folder = scriptFolder().toStdString();
    const std::string shotName = shot.toStdString();
    auto stop = pickStop_;
    auto done = std::make_shared<std::function<void(AreaPick)>>(std::move(completion));

    mainQueue_.queue()->post([this, text, folder, shotName, stop, done] {
        auto checked = Checker::check(text, folder, *services_.fileExisting);
        if (auto failure = missingApp(checked)) {
            assign(isPickingElement_, false, &AppModel::isPickingElementChanged);
            (*done)(areaFailure(*failure));
            return;
        }
        const RunnerPorts ports = services_.ports->make(stop);
        auto engine = services_.engine;
        auto file = std::make_shared<FremoFile>(std::move(checked.file));
        auto queue = mainQueue_.queue();
        services_.executor->run([this, queue, engine, ports, file, shotName, stop, done] {
            AreaPick pick = engine->pickArea(*file, shotName, ports);
            queue->post([this, pick = std::move(pick), stop, done] {
                assign(isPickingElement_, false, &AppModel::isPickingElementChanged);
                if (!stop->isStopped()) (*done)(pick);
            });
        });
    });
}

void AppModel::refreshPickElement(std::function<void(PickedLabels)> completion) {
    if (!pickSession_ || !pickSession_->canRefresh() || isRefreshingLabels_) return;
    assign(isRefreshingLabels_, true, &AppModel::isRefreshingLabelsChanged);
    const PickSession session = *pickSession_;
    auto done = std::make_shared<std::function<void(PickedLabels)>>(std::move(completion));
    mainQueue_.queue()->post([this, session, done] {
        auto queue = mainQueue_.queue();
        services_.executor->run([this, queue, session, done] {
            auto labels = session.refresh();
            queue->post([this, labels = std::move(labels), done] {
                assign(isRefreshingLabels_, false, &AppModel::isRefreshingLabelsChanged);
                if (labels) (*done)(*labels);
            });
        });
    });
}

void AppModel::pickedWindowSize(std::function<void(std::optional<Size2>)> completion) {
    if (!pickSession_) {
        completion(std::nullopt);
        return;
    }
    const PickSession session = *pickSession_;
    auto queue = mainQueue_.queue();
    auto done = std::make_shared<std::function<void(std::optional<Size2>)>>(std::move(completion));
    services_.executor->run([queue, session, done] {
        auto size = session.windowSize();
        queue->post([size, done] { (*done)(size); });
    });
}

void AppModel::endPickElement() {
    if (isPickingElement_) assign(pickElementDismissedEarly_, true, &AppModel::pickElementDismissedEarlyChanged);
    pickStop_->stop();
    if (pickSession_) {
        auto session = std::move(pickSession_);
        pickSession_.reset();
        emit pickSessionChanged();
        session->end();
    }
}

}  // namespace fremo::app
