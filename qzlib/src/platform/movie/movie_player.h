#pragma once
// The movie player layer: what the movie host asks of a player that shows a movie file over the
// game area and talks to it through named properties, methods and movie variables. The back end
// shipped is "none" (no player on this system: not installed); tests install their own.

#include <memory>
#include <string>

namespace qzmovie {

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// One player showing one movie.
class Control {
public:
    virtual ~Control() = default;
    // The player's version word: bits 16 to 23 are the major version. False when it cannot tell.
    virtual bool FlashVersion(unsigned& version) = 0;
    virtual bool PutText(const std::string& property, const std::string& value) = 0;
    virtual bool PutBool(const std::string& property, bool value) = 0;
    virtual bool GetPlaying(bool& playing) = 0;
    virtual bool SetVariable(const std::string& name, const std::string& value) = 0;
    virtual bool GetVariable(const std::string& name, std::string& value) = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* Name() const = 0;
    virtual bool IsInstalled() = 0;
    // A player over the rectangle of the game window; null when none can be made.
    virtual std::unique_ptr<Control> CreateControl(const Rect& area, bool takesInput) = 0;
};

// The current back end; "none" unless one was installed.
Backend& GetBackend();
// Installs a back end; null puts "none" back.
void SetBackend(std::unique_ptr<Backend> backend);
std::unique_ptr<Backend> MakeNoneBackend();

} // namespace qzmovie
