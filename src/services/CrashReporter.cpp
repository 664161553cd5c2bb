#include "services/CrashReporter.h"

#include <vector>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "platform/Clock.h"
#include "platform/CrashReports.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/Settings.h"
#include "services/PromotionStream.h"
#include "state/PrefKeys.h"

namespace evolve {

std::string CrashReporter::Message(const std::string& timeText, const std::string& text) {
    return "Crash Occured with time:" + timeText + "\nWith Text:" + text;
}

void CrashReporter::OnCreate() {
    ws = ConnectPromotionStream(*this);
    if (!ws && !PromotionServerOff(GetEngine())) {
        Log::Warn("CrashReporter: no WebSocket client; crash reports wait for a later run");
    }
    Prefs().SetString(keys::kLastReportTime, GetEngine().Wall().NowText());
}

void CrashReporter::OnDestroy() {
    ws.reset();
}

void CrashReporter::OnOpenHandler() {
    Log::Info("websocket connected");
}

void CrashReporter::OnMessageHandler(const std::string& message) {
    Log::Info("socket said:" + Log::Sanitize(message));
    if (ws) ws->Send(kIdentification, OnSendComplete);
}

void CrashReporter::OnCloseHandler(const std::string& reason) {
    Log::Info("closed with:" + Log::Sanitize(reason));
}

void CrashReporter::OnErrorHandler(const std::string& error) {
    Log::PlainError("*Error:" + Log::Sanitize(error));
}

void CrashReporter::OnSendComplete(bool success) {
    Log::Info(std::string("Message sent?=") + (success ? "True" : "False"));
}

void CrashReporter::OnFrame() {
    CrashReportStore* store = GetEngine().Service<CrashReportStore>();
    if (!store || store->Reports().empty()) return;
    PreferenceStore& prefs = Prefs();
    // Marking a report sent changes the list: walk a copy.
    const std::vector<CrashReport> reports = store->Reports();
    for (const CrashReport& report : reports) {
        // The choosing rule: over an open connection, once a run; the store forgets the report
        // only when the server has it, so nothing is lost offline and nothing goes twice.
        bool chosen = ws && ws->IsOpen() && !sentThisRun_.contains(report.id);
        if (chosen) {
            sentThisRun_.insert(report.id);
            std::string id = report.id;
            // The store outlives the scene: the completion needs nothing of this component.
            bool queued = ws->Send(Message(report.timeText, report.text), [store, id](bool ok) {
                OnSendComplete(ok);
                if (ok) store->MarkSent(id);
            });
            if (!queued) Log::Warn("CrashReporter: report " + id + " not sent; it waits");
        }
        prefs.SetString(keys::kLastReportTime, report.timeText);
    }
}

}  // namespace evolve
