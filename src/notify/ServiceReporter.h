#pragma once
// The Reporter the lower layers are handed: progress events go to every
// observer of the service's progress, trace lines to the trace log (through
// the hub, which holds them until the trace log is built, when none is given).
#include "notify/ProgressHub.h"
#include "notify/TraceLog.h"
#include "platform/Reporter.h"

namespace pv {

class ServiceReporter final : public Reporter {
public:
    ServiceReporter(ProgressHub& progress, TraceLog& trace) : m_progress(progress), m_trace(&trace) {}
    explicit ServiceReporter(ProgressHub& progress) : m_progress(progress) {}
    void Report(const ProgressEvent& event) override { m_progress.Publish(event); }
    void Trace(const std::string& text) override { m_trace ? m_trace->Write(text) : m_progress.Trace(text); }
    void BeginScope(const std::string& name, std::string& indent) override {
        m_trace ? m_trace->BeginScope(name, indent) : m_progress.BeginScope(name, indent);
    }
    void EndScope(const std::string& name, const std::string& indent) override {
        m_trace ? m_trace->EndScope(name, indent) : m_progress.EndScope(name, indent);
    }

private:
    ProgressHub& m_progress;
    TraceLog* m_trace = nullptr;  // none: through the hub
};

}  // namespace pv
