#pragma once

#include <functional>

#include "core/foundation/TString.h"

// Plays a movie from the asset folder over the game for the splash screens of the dialog
// library. No movie player exists here yet: Start answers false, so callers take their
// no-movie path. The window script owns at most one host.
class TFlashHost {
public:
    // Makes the host of a movie: the factory installed, else a host that cannot play.
    using TFactory = std::function<TFlashHost*(const OC50::TString& movie)>;
    static TFlashHost* Create(const OC50::TString& movie);
    // Tests install hosts that play; an empty factory restores the default.
    static void SetFactory(TFactory factory);

    explicit TFlashHost(const OC50::TString& movie) : mMovieName(movie) {}
    TFlashHost(const TFlashHost&) = delete;
    TFlashHost& operator=(const TFlashHost&) = delete;
    // Subclasses stop their movie in their own destructor.
    virtual ~TFlashHost() = default;

    virtual bool Start(bool loop, bool translate, bool allowInput);
    virtual bool IsPlaying();
    virtual bool IsReady() { return true; }
    virtual void SetVariable(const OC50::TString& name, const OC50::TString& value);
    virtual OC50::TString GetVariable(const OC50::TString& name, const OC50::TString& defaultValue);
    virtual void Stop() {}

    const OC50::TString& GetMovieName() const { return mMovieName; }

private:
    OC50::TString mMovieName;
};
