#pragma once

#include "core/completion_latch.h"

#include <QCoroTask>

#include <functional>
#include <memory>

// Runs passes of one job strictly one after another. Requests that arrive while a pass runs are served
// by one further pass; each request completes when the pass that served it has ended. A failing pass
// ends the run and goes to the request that started the run.
class ExclusiveRunner {
public:
    explicit ExclusiveRunner(std::function<QCoro::Task<>()> pass);
    ~ExclusiveRunner();
    ExclusiveRunner(const ExclusiveRunner&) = delete;
    ExclusiveRunner& operator=(const ExclusiveRunner&) = delete;

    QCoro::Task<> run();
    bool isRunning() const { return m_run != nullptr; }

private:
    std::function<QCoro::Task<>()> m_pass;
    // Opens when the running pass (and the passes folded into it) have ended.
    std::shared_ptr<CompletionLatch> m_run;
    bool m_again = false;
    // Expires with the runner, so a run resuming after it is gone touches nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
