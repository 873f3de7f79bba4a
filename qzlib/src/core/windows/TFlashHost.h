#pragma once

#include <functional>
#include <memory>

#include "core/foundation/TString.h"

namespace qzmovie {
class Control;
}

namespace OC50 {
class TClock;
class TMovieTexture;
class TSound;
class TSoundInstance;
}

// Plays a movie from the asset folder over the game for the splash screens of the dialog
// library, through the movie player layer. A player that hands out frames (video files) has them
// drawn over the game area by Draw and its sound played through the sound manager; the picture
// follows the sound's clock, else the host's own. With no player ("none") Start answers false at
// once, so callers take their no-movie path. The window script owns at most one host.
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
    // Inside the frame's drawing, over everything else: the frame due now over the game area.
    virtual void Draw();

    const OC50::TString& GetMovieName() const { return mMovieName; }
    bool IsInputMode() const { return mInputMode; }

    // The string table's movie labels as name=value pairs, values URL-encoded.
    static OC50::TString BuildFlashVars();
    // The player's major version a movie needs: 6 translated, else 4, or "flashmajorversion"
    // when that is higher.
    static int RequiredVersion(bool translate);

private:
    // The movie's file: the name under the asset folder, then as given, each also with the
    // player's extensions in place of its own. Empty when none exists.
    OC50::TString FindMovieFile() const;
    void StartSound();
    // Seconds into the movie: the sound's play time while it plays, else the host's clock.
    double MovieSeconds();
    // Takes the frame due now from the player.
    void Advance();

    OC50::TString mMovieName;
    std::unique_ptr<qzmovie::Control> mControl;
    std::unique_ptr<OC50::TMovieTexture> mPicture;
    std::shared_ptr<OC50::TClock> mClock;
    std::shared_ptr<OC50::TSound> mSound;
    std::shared_ptr<OC50::TSoundInstance> mSoundInstance;
    bool mSavedCursorShown = true;
    bool mInputMode = false;
    int mWidth = 0;
    int mHeight = 0;
};
