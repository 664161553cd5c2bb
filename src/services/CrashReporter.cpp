#include "services/CrashReporter.h"

#include <vector>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "platform/Clock.h"
#include "platform/CrashReports.h"
#include "platform/Log.h"
#include "platform/PeerText.h"
#include "platform/PreferenceStore.h"
#include "platform/Settings.h"
#include "services/PromotionStream.h"
#include "state/PrefKeys.h"

namespace evolve {

namespace {
// A report goes as one text message; with a little room for its time and the frame.
constexpr size_t kMaxReportMessageBytes = 64 * 1024 + 1024;
}  // namespace

std::string CrashReporter::Message(const std::string& timeText, const std::string& text) {
    // A text message that is not UTF-8 makes the server drop the connection (1007), and the
    // report with it.
    return ValidUtf8("Crash Occured with time:" + timeText + "\nWith Text:" + text,
                     kMaxReportMessageBytes);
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
    saidLines_.Flush();
    sentLines_->Flush();
}

void CrashReporter::OnOpenHandler() {
    Log::Info("websocket connected");
}

void CrashReporter::OnMessageHandler(const std::string& message) {
    if (saidLines_.Take()) Log::Info("socket said:" + Log::Sanitize(message));
    // The completions come as fast as the server's messages: their lines share a budget.
    if (ws)
        ws->Send(kIdentification, [budget = sentLines_](bool ok) {
            if (budget->Take()) OnSendComplete(ok);
        });
    std::string_view text = message;
    if (!text.starts_with(kStoredPrefix)) return;
    text.remove_prefix(std::string_view(kStoredPrefix).size());
    for (auto it = awaiting_.begin(); it != awaiting_.end(); ++it) {
        if (it->first != text) continue;
        if (CrashReportStore* store = GetEngine().Service<CrashReportStore>())
            store->MarkSent(it->second);
        awaiting_.erase(it);
        return;
    }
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
        // only when the server acknowledged it, so nothing is lost and nothing goes twice in
        // a run.
        bool chosen = ws && ws->IsOpen() && !sentThisRun_.contains(report.id);
        if (chosen) {
            sentThisRun_.insert(report.id);
            bool queued = ws->Send(Message(report.timeText, report.text), OnSendComplete);
            if (queued)
                awaiting_.emplace_back(report.timeText, report.id);
            else
                Log::Warn("CrashReporter: report " + report.id + " not sent; it waits");
        }
        prefs.SetString(keys::kLastReportTime, report.timeText);
    }
}

}  // namespace evolve
