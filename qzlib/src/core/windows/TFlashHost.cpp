/*
 * Runs one movie over the game. Start gets a control from the movie player layer, checks its
 * version, gives it the movie's path and hides the cursor. If the control reports a frame size,
 * Start also makes a picture and a clock, and a sound when there is a track to play. From then on
 * Draw and IsPlaying both pull the due frame through Advance, timed by the sound while it plays
 * and by the clock otherwise. A non-null control marks a started movie, and Stop, which the
 * destructor also calls, does its work only then.
 */
#include "core/windows/TFlashHost.h"

#include <string>
#include <utility>
#include <vector>

#include "core/foundation/TClock.h"
#include "core/foundation/TQzVectorList.h"
#include "core/foundation/file_helpers.h"
#include "core/foundation/file_map.h"
#include "core/foundation/log.h"
#include "core/render/TRenderer.h"
#include "core/windows/lua_binding.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TPlatformData.h"
#include "core/shell/TSimpleHttp.h"
#include "core/shell/TStringTable.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundDataSource.h"
#include "core/sound/TSoundInstance.h"
#include "core/sound/TSoundManager.h"
#include "core/sound/TSoundSpooler.h"
#include "core/windows/TMovieTexture.h"
#include "core/windows/TScreen.h"
#include "core/windows/TWindowManager.h"
#include "platform/movie/movie_player.h"

using namespace OC50;

namespace {

// The function-local static is built on first use, so a factory can be installed even while other
// globals are still being constructed.
TFlashHost::TFactory& Factory() {
    static TFlashHost::TFactory factory;
    return factory;
}

// The length comes from the string and not from a terminating zero, so a zero byte inside the text
// does not cut the copy.
std::string Bytes(const TString& text) {
    return std::string(text.CStr(), static_cast<size_t>(text.ByteLength()));
}

// Reads the setting afresh on each call; Start relies on that when it asks a second time after
// loading.
bool DxBroken() {
    return TPlatform::GetSetting("dxbroken").ToInt() != 0;
}

// A movie name stays inside the asset folder: no absolute path, no ".." part.
bool IsPlainAssetName(const TString& name) {
    const std::string path = Bytes(name);
    // The colon test refuses drive names such as "c:movie", which have no leading slash to give
    // them away.
    if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos) return false;
    size_t start = 0;
    // Checks whole parts between separators: "a/../b" fails at its second part, while "a..b" is
    // one part and passes. The last part ends at the string's size, which puts start past it and
    // ends the loop.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// The movie's sound track as the sound manager streams it, read on the sound thread.
class TMovieSoundSource : public TSoundDataSource {
public:
    // Shares the stream, so it lives as long as the sound that reads it, even after the host has
    // dropped its control.
    explicit TMovieSoundSource(std::shared_ptr<qzmovie::AudioStream> stream) : mStream(std::move(stream)) {}
    std::uint32_t Read(void* buffer, std::uint32_t bytePosition, std::uint32_t size) override {
        return static_cast<std::uint32_t>(mStream->Read(buffer, bytePosition, size));
    }
    // The file's length with a second to spare: the stream's own end (a short read) ends the
    // sound, and a length that came up short would cut it.
    std::uint64_t GetLength() override {
        const double seconds = mStream->Duration();
        // The negated comparison also catches NaN. An unknown length, or one above a day, becomes
        // the largest 32-bit value.
        if (!(seconds > 0.0) || seconds > 86400.0) return 0xFFFFFFFFull;
        const std::uint64_t frames = static_cast<std::uint64_t>((seconds + 1.0) * mStream->SampleRate());
        // Two bytes per sample: 10 seconds of stereo at 44100 Hz give 11 * 44100 = 485100 frames,
        // so 1940400 bytes. Widening before the product keeps long tracks from overflowing 32
        // bits.
        return frames * static_cast<std::uint64_t>(mStream->Channels()) * 2u;
    }
    std::int32_t GetSampleRate() override { return mStream->SampleRate(); }
    std::int32_t GetChannels() override { return mStream->Channels(); }
    double GetDuration() override { return mStream->Duration(); }

private:
    std::shared_ptr<qzmovie::AudioStream> mStream;
};

void WriteMovieLogLine(const std::string& line) { WriteLog(TString(line.c_str(), static_cast<int>(line.size()))); }

// The name with its extension (after the last dot of its last part) replaced; appended when it
// has none.
std::string WithExtension(const std::string& name, const std::string& extension) {
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.rfind('.');
    // A dot before the last slash belongs to a folder: "a.b/intro" has no extension and gets one
    // appended. The old dot is cut off with the old extension, so the new one must bring its own.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + extension;
    return name.substr(0, dot) + extension;
}

} // namespace

TFlashHost* TFlashHost::Create(const TString& movie) {
    // An empty factory tests false, which is how clearing it restores the default. Either way the
    // caller receives a raw pointer and must delete the host.
    if (Factory()) return Factory()(movie);
    return new TFlashHost(movie);
}

void TFlashHost::SetFactory(TFactory factory) { Factory() = std::move(factory); }

TFlashHost::TFlashHost(const TString& movie) : mMovieName(movie) {
    if (TPlatform* platform = TPlatform::GetInstance()) mSavedCursorShown = platform->GetData()->IsCursorShown();
}

// Inside a destructor the virtual call reaches this class's Stop, so a derived host must release
// its own things in its own destructor.
TFlashHost::~TFlashHost() { Stop(); }

int TFlashHost::RequiredVersion(bool translate) {
    int required = translate ? 6 : 4;
    const TString setting = TPlatform::GetSetting("flashmajorversion");
    // The setting can only raise the need: 5 lifts an untranslated movie from 4 to 5 but leaves a
    // translated one at 6.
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
        // Encoding the value keeps an "&" or "=" inside a translated text from being read as a
        // separator between pairs.
        const TString value = UrlEncode(table->GetString(label, "", "", "", "", ""));
        if (vars.IsNotEmpty()) vars += "&";
        // Only a leading "FLASH_" is dropped, so the label FLASH_TITLE reaches the movie as TITLE.
        vars += (label.Find(TString("FLASH_")) == 0 ? label.Substring(6) : label) + "=" + value;
    }
    return vars;
}

bool TFlashHost::Start(bool loop, bool translate, bool allowInput) {
    // A start waits for the player's threads and the display: a script that starts movies is
    // charged that time, not only the thread's own.
    const TLuaNativeClock::TWaiting waiting;
    qzmovie::Backend& backend = qzmovie::GetBackend();
    // Set before the control is made, so what the player logs while loading already reaches the
    // game's log.
    qzmovie::SetLogSink(&WriteMovieLogLine);
    if (!backend.IsInstalled()) {
        WriteLog(TString::Format("Warning: TFlashHost: no movie player; %s not started", mMovieName));
        return false;
    }
    if (DxBroken()) return false;
    TPlatform* platform = TPlatform::GetInstance();
    if (!platform) return false;
    // Remembered before hiding, for Stop to restore. The exits above leave the cursor untouched;
    // from here on a failed start has to put it back.
    mSavedCursorShown = platform->GetData()->IsCursorShown();
    platform->ShowCursor(false);

    mWidth = static_cast<int>(platform->GetData()->m_gameWidth);
    mHeight = static_cast<int>(platform->GetData()->m_gameHeight);
    const int required = RequiredVersion(translate);

    bool loaded = false;
    mControl = backend.CreateControl(qzmovie::Rect{0, 0, mWidth, mHeight}, allowInput);
    if (mControl) {
        unsigned version = 0;
        // The major version is the low byte of the upper half: 0x00090000 gives 9. A player that
        // cannot tell its version counts as 0 and is refused.
        const int major = mControl->FlashVersion(version) ? static_cast<int>((version >> 16) & 0xFF) : 0;
        loaded = major >= required && LoadMovie(loop, translate);
        // Dropping the control makes the host count as not started, so later calls to Draw,
        // IsPlaying or Stop find nothing to do.
        if (!loaded) mControl.reset();
    }
    mInputMode = false;
    if (loaded) {
        int frameWidth = 0;
        int frameHeight = 0;
        // A player that reports no frame size gets no picture, clock or sound here; Draw then does
        // nothing, while IsPlaying still asks the control.
        if (mControl->GetFrameSize(frameWidth, frameHeight)) {
            mPicture = std::make_unique<TMovieTexture>();
            mClock = TClock::Create();
            mClock->Resume();
            StartSound();
        }
        if (allowInput) {
            mInputMode = true;
            if (TWindowManager* manager = TWindowManager::Instance()) manager->SetMoviePlaying(true);
        }
    } else {
        // The cursor is restored here because Stop returns at once when there is no control.
        platform->ShowCursor(mSavedCursorShown);
    }
    // Asked again because the setting may have turned on while the control was made and the movie
    // loaded. Stop then undoes a start that had succeeded.
    if (DxBroken()) {
        Stop();
        return false;
    }
    return loaded;
}

bool TFlashHost::LoadMovie(bool loop, bool translate) {
    if (!mControl) return false;
    if (!IsPlainAssetName(mMovieName)) {
        WriteLog(TString::Format("Warning: TFlashHost: movie %s is not a name inside the asset folder", mMovieName));
        return false;
    }
    const TString path = FindMovieFile();
    if (path.IsEmpty()) {
        WriteLog(TString::Format("ERROR: TFlashHost: movie %s not found", mMovieName));
        return false;
    }
    if (translate && !mControl->PutText("FlashVars", Bytes(BuildFlashVars()))) return false;
    if (!mControl->PutBool("Loop", loop)) return false;
    // The path goes last, because it is what starts the movie: variables and looping must be in
    // place by then.
    if (mControl->PutText("Movie", Bytes(path))) return true;
    WriteLog(TString::Format("ERROR: TFlashHost: movie %s did not start", mMovieName));
    return false;
}

TString TFlashHost::FindMovieFile() const {
    const std::string name = Bytes(mMovieName);
    // The name as written is tried before the player's own extensions: "intro.swf" with an
    // extension ".mp4" gives "intro.swf", then "intro.mp4", each looked up in both places before
    // the next.
    std::vector<std::string> names{name};
    for (const std::string& extension : qzmovie::GetBackend().MovieExtensions()) names.push_back(WithExtension(name, extension));
    for (const std::string& candidate : names) {
        const TString text(candidate.c_str(), static_cast<int>(candidate.size()));
        // The asset folder's path ends with its "/".
        const TString inAssets = GetAssetFolderPath() + text;
        if (PathAccessible(inAssets, 4)) return inAssets;
        const TString full = GetFullPath(text);
        if (PathAccessible(full, 4)) return full;
    }
    return TString();
}

void TFlashHost::StartSound() {
    std::shared_ptr<qzmovie::AudioStream> audio = mControl->OpenAudio();
    // Without a track or a sound manager the sound stays null and MovieSeconds runs on the clock
    // alone.
    if (!audio || !TSoundManager::GetInstance()) return;
    mSound = TSound::CreateFromSource(mMovieName, std::make_shared<TMovieSoundSource>(audio), 0);
    if (mSound) mSoundInstance = mSound->Play(false, 0.0f);
}

double TFlashHost::MovieSeconds() {
    if (!mClock) return 0.0;
    const TSoundSpooler* spooler = mSoundInstance ? mSoundInstance->GetSpooler() : nullptr;
    if (spooler && !spooler->IsDone()) {
        // The picture keeps to the sound; the host's clock takes over where the sound ends.
        mClock->SetTime(mSoundInstance->GetPlayTime());
    }
    return mClock->GetTime() / 1000.0;
}

void TFlashHost::Advance() {
    if (!mControl || !mPicture) return;
    // The player writes into the picture's own frame, which is marked changed only when a new one
    // was delivered.
    if (mControl->NextFrame(MovieSeconds(), mPicture->GetFrame())) mPicture->MarkChanged();
}

void TFlashHost::Draw() {
    if (!mControl || !mPicture) return;
    Advance();
    mPicture->Draw(TRect(0, 0, mWidth, mHeight));
}

bool TFlashHost::IsPlaying() {
    // Advancing here as well keeps the movie moving for a caller that polls without drawing.
    Advance();
    bool playing = false;
    return mControl && mControl->GetPlaying(playing) && playing;
}

void TFlashHost::SetVariable(const TString& name, const TString& value) {
    if (mControl) mControl->SetVariable(Bytes(name), Bytes(value));
}

TString TFlashHost::GetVariable(const TString& name, const TString& defaultValue) {
    std::string value;
    // The control's answer is used only if the call succeeded, so a failed read cannot pass for an
    // empty value.
    if (!mControl || !mControl->GetVariable(Bytes(name), value) || value == "undefined") return defaultValue;
    return TString(value.c_str(), static_cast<int>(value.size()));
}

void TFlashHost::Stop() {
    // Only a movie that started has anything to give back.
    if (!mControl) return;
    const TLuaNativeClock::TWaiting waiting;
    if (mSoundInstance) mSoundInstance->Stop(0.0f);
    mSoundInstance.reset();
    mSound.reset();
    mPicture.reset();
    mClock.reset();
    // With the control gone a second Stop returns at once, as happens when the destructor follows
    // an explicit Stop.
    mControl.reset();
    TWindowManager* manager = TWindowManager::Instance();
    TScreen* root = manager ? manager->GetRootWindow() : nullptr;
    TRenderer* renderer = TRenderer::PeekInstance();
    // Paints the root window's area in its clear colour, so the last movie frame does not stay on
    // screen. EndDraw is due only when BeginDraw succeeded.
    if (root && renderer && renderer->BeginDraw()) {
        renderer->FillRect(root->GetRect(), root->GetClearColor(), nullptr);
        renderer->EndDraw(1);
    }
    // Only a host that switched movie input on switches it off again.
    if (mInputMode && manager) manager->SetMoviePlaying(false);
    mInputMode = false;
    if (TPlatform* platform = TPlatform::GetInstance()) platform->ShowCursor(mSavedCursorShown);
}
