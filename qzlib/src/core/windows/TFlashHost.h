#pragma once

#include <functional>
#include <memory>

#include "core/foundation/TString.h"

namespace qzmovie {
class Control;
}

// Plays a movie from the asset folder over the game for the splash screens of the dialog
// library, through the movie player layer. With the player this system ships ("none") Start
// answers false at once, so callers take their no-movie path. The window script owns at most one
// host.
class TFlashHost {
public:
    // Makes the host of a movie: the factory installed, else a host over the movie player layer.
    using TFactory = std::function<TFlashHost*(const OC50::TString& movie)>;
    static TFlashHost* Create(const OC50::TString& movie);
    // Tests install hosts of their own; an empty factory restores the default.
    static void SetFactory(TFactory factory);

    explicit TFlashHost(const OC50::TString& movie);
    TFlashHost(const TFlashHost&) = delete;
    TFlashHost& operator=(const TFlashHost&) = delete;
    virtual ~TFlashHost();

    virtual bool Start(bool loop, bool translate, bool allowInput);
    // "FlashVars" (when translating), "Loop" and "Movie" on the player.
    bool LoadMovie(bool loop, bool translate);
    virtual bool IsPlaying();
    virtual bool IsReady() { return true; }
    virtual void SetVariable(const OC50::TString& name, const OC50::TString& value);
    // The movie's variable; the default when the call fails or the movie answers "undefined".
    virtual OC50::TString GetVariable(const OC50::TString& name, const OC50::TString& defaultValue);
    // Ends the movie and gives the engine back its cursor, input and screen.
    virtual void Stop();

    const OC50::TString& GetMovieName() const { return mMovieName; }
    bool IsInputMode() const { return mInputMode; }

    // The string table's movie labels as name=value pairs, values URL-encoded.
    static OC50::TString BuildFlashVars();
    // The player's major version a movie needs: 6 translated, else 4, or "flashmajorversion"
    // when that is higher.
    static int RequiredVersion(bool translate);

private:
    OC50::TString mMovieName;
    std::unique_ptr<qzmovie::Control> mControl;
    bool mSavedCursorShown = true;
    bool mInputMode = false;
    int mWidth = 0;
    int mHeight = 0;
};
