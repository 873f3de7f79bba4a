#pragma once
// A bot that plays the running level as a prompt player would: whenever the waiter stands with
// nothing queued it takes a menu, a bill or a carried item to its table at once, gives water to a
// guest whose mood falls to the game's warning, else clicks the station that brings the
// longest-waiting guest (or monkey) nearer to what it waits for, with the other wants that need
// the same station while the tray has room; with nothing asked it prepares each guest's next
// order, waters a guest whose mood runs low and empties a tray of what nobody waits for. It
// moves the pointer over every coin and star as soon as one lies there, and sends its input as
// a player's mouse would, through the callbacks it is given.
#include <functional>
#include <memory>

namespace qzgametest {

struct LevelResult {
    int level = 0;
    bool ended = false;
    int earned = 0, goal = 0, expert = 0;
    int served = 0, guests = 0, clicks = 0;
    double seconds = 0;
};

// Points of the game's screen.
struct BotInput {
    std::function<void(int x, int y)> click;
    std::function<void(int x, int y)> move;
};

class LevelBot {
public:
    LevelBot(LevelResult& result, BotInput input);
    ~LevelBot();

    // One frame of the game's time: true once the level is over (the result holds its money,
    // goal and expert value then). Does nothing outside a level.
    bool Frame(double seconds);

private:
    class Player;
    std::unique_ptr<Player> m_player;
};

} // namespace qzgametest
