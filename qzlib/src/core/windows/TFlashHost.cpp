#include "core/windows/TFlashHost.h"

#include <string>
#include <utility>

#include "core/foundation/TQzVectorList.h"
#include "core/foundation/file_helpers.h"
#include "core/foundation/file_map.h"
#include "core/foundation/log.h"
#include "core/render/TRenderer.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TPlatformData.h"
#include "core/shell/TSimpleHttp.h"
#include "core/shell/TStringTable.h"
#include "core/windows/TScreen.h"
#include "core/windows/TWindowManager.h"
#include "platform/movie/movie_player.h"

using namespace OC50;

namespace {

TFlashHost::TFactory& Factory() {
    static TFlashHost::TFactory factory;
    return factory;
}

std::string Bytes(const TString& text) {
    return std::string(text.CStr(), static_cast<size_t>(text.ByteLength()));
}

bool DxBroken() {
    return TPlatform::GetSetting("dxbroken").ToInt() != 0;
}

// A movie name stays inside the asset folder: no absolute path, no ".." part.
bool IsPlainAssetName(const TString& name) {
    const std::string path = Bytes(name);
    if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos) return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

} // namespace

TFlashHost* TFlashHost::Create(const TString& movie) {
    if (Factory()) return Factory()(movie);
    return new TFlashHost(movie);
}

void TFlashHost::SetFactory(TFactory factory) { Factory() = std::move(factory); }

TFlashHost::TFlashHost(const TString& movie) : mMovieName(movie) {
    if (TPlatform* platform = TPlatform::GetInstance()) mSavedCursorShown = platform->GetData()->IsCursorShown();
}

TFlashHost::~TFlashHost() { Stop(); }

int TFlashHost::RequiredVersion(bool translate) {
    int required = translate ? 6 : 4;
    const TString setting = TPlatform::GetSetting("flashmajorversion");
    if (setting.IsNotEmpty() && setting.ToInt() > required) required = setting.ToInt();
    return required;
}

TString TFlashHost::BuildFlashVars() {
    TString vars;
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    if (!table) return vars;
    TQzVectorList<TString> labels;
    table->GetFlashLabels(labels);
    const auto end = labels.End();
    for (auto it = labels.Begin(); !it->Equals(*end); it->Next()) {
        const TString label = *it->Get();
        const TString value = UrlEncode(table->GetString(label, "", "", "", "", ""));
        if (vars.IsNotEmpty()) vars += "&";
        vars += (label.Find(TString("FLASH_")) == 0 ? label.Substring(6) : label) + "=" + value;
    }
    return vars;
}

bool TFlashHost::Start(bool loop, bool translate, bool allowInput) {
    qzmovie::Backend& backend = qzmovie::GetBackend();
    if (!backend.IsInstalled()) {
        WriteLog(TString::Format("TFlashHost: no movie player; %s not started", mMovieName));
        return false;
    }
    if (DxBroken()) return false;
    TPlatform* platform = TPlatform::GetInstance();
    if (!platform) return false;
    mSavedCursorShown = platform->GetData()->IsCursorShown();
    platform->ShowCursor(false);

    mWidth = static_cast<int>(platform->GetData()->m_gameWidth);
    mHeight = static_cast<int>(platform->GetData()->m_gameHeight);
    const int required = RequiredVersion(translate);

    bool loaded = false;
    mControl = backend.CreateControl(qzmovie::Rect{0, 0, mWidth, mHeight}, allowInput);
    if (mControl) {
        unsigned version = 0;
        const int major = mControl->FlashVersion(version) ? static_cast<int>((version >> 16) & 0xFF) : 0;
        loaded = major >= required && LoadMovie(loop, translate);
        if (!loaded) mControl.reset();
    }
    mInputMode = false;
    if (loaded) {
        if (allowInput) {
            mInputMode = true;
            if (TWindowManager* manager = TWindowManager::Instance()) manager->SetMoviePlaying(true);
        }
    } else {
        platform->ShowCursor(mSavedCursorShown);
    }
    if (DxBroken()) {
        Stop();
        return false;
    }
    return loaded;
}

bool TFlashHost::LoadMovie(bool loop, bool translate) {
    if (!mControl) return false;
    if (!IsPlainAssetName(mMovieName)) {
        WriteLog(TString::Format("TFlashHost: movie %s is not a name inside the asset folder", mMovieName));
        return false;
    }
    TString path = GetAssetFolderPath() + "/" + mMovieName;
    if (!PathAccessible(path, 4)) {
        path = GetFullPath(mMovieName);
        if (!PathAccessible(path, 4)) return false;
    }
    if (translate && !mControl->PutText("FlashVars", Bytes(BuildFlashVars()))) return false;
    if (!mControl->PutBool("Loop", loop)) return false;
    return mControl->PutText("Movie", Bytes(path));
}

bool TFlashHost::IsPlaying() {
    bool playing = false;
    return mControl && mControl->GetPlaying(playing) && playing;
}

void TFlashHost::SetVariable(const TString& name, const TString& value) {
    if (mControl) mControl->SetVariable(Bytes(name), Bytes(value));
}

TString TFlashHost::GetVariable(const TString& name, const TString& defaultValue) {
    std::string value;
    if (!mControl || !mControl->GetVariable(Bytes(name), value) || value == "undefined") return defaultValue;
    return TString(value.c_str(), static_cast<int>(value.size()));
}

void TFlashHost::Stop() {
    // Only a movie that started has anything to give back.
    if (!mControl) return;
    mControl.reset();
    TWindowManager* manager = TWindowManager::Instance();
    TScreen* root = manager ? manager->GetRootWindow() : nullptr;
    TRenderer* renderer = TRenderer::PeekInstance();
    if (root && renderer && renderer->BeginDraw()) {
        renderer->FillRect(root->GetRect(), root->GetClearColor(), nullptr);
        renderer->EndDraw(1);
    }
    if (mInputMode && manager) manager->SetMoviePlaying(false);
    mInputMode = false;
    if (TPlatform* platform = TPlatform::GetInstance()) platform->ShowCursor(mSavedCursorShown);
}
