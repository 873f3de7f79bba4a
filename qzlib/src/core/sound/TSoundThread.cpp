/*
 * Until the stop flag is set, sleeps one period and then updates the sound manager if there is
 * one; destruction joins the thread.
 */
#include "core/sound/TSoundThread.h"

#include "core/shell/TPlatform.h"
#include "core/sound/TSoundManager.h"

namespace OC50 {

TSoundThread::~TSoundThread() { Join(); }

void TSoundThread::Run(const std::atomic<bool>* stop) {
    while (!stop->load()) {
        TPlatform::Sleep(kPeriodMs);
        if (TSoundManager* manager = TSoundManager::GetInstance())
            manager->Update();
    }
}

} // namespace OC50
