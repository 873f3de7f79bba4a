#pragma once
// The base of every station of the bar: a place where the waiter does one piece of work. It
// carries what every kind shares: the kind's graphics, the queue pointers (one shown per queued
// task), a progress bar for timed work, the walk point the waiter uses, and the task protocol
// (a click queues a task, the waiter's arrival starts it, the station finishes it), each step of
// which the tutorial hints hear. The station holder owns the stations. Main thread only.

#include "core/foundation/TString.h"
#include "core/foundation/TVec2.h"
#include "core/sprites/TSprite.h"
#include "game/core/level/TObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class TGraphics;
#include "game/core/data/data_element.h"
class TSpriteSystemElement;
class TWaiter;

// One queue pointer over a station: a hidden "game/pointer" sprite at an offset from the
// station, drawn at the station's layer plus its own.
class TStationPointer {
public:
    // "position" and "layer" of the element (absent: 0).
    explicit TStationPointer(TDataElement element);
    // Out of the sprite registry, when there still is one.
    ~TStationPointer();
    TStationPointer(const TStationPointer&) = delete;
    TStationPointer& operator=(const TStationPointer&) = delete;

    const OC50::TSpritePtr& GetSprite() const { return m_sprite; }
    const OC50::TVec2& GetOffset() const { return m_offset; }
    int32_t GetLayerOffset() const { return m_layerOffset; }

private:
    OC50::TSpritePtr m_sprite;
    OC50::TVec2 m_offset;
    int32_t m_layerOffset = 0;
};

class TStation : public TObject {
public:
    // The task states the hints hear, and what ParseTaskState answers for any other name.
    enum ETaskState : int32_t {
        kEnqueued = 0,
        kDequeued = 1,
        kStarted = 2,
        kFinished = 3,
        kAnyTaskState = 4,
    };

    static int32_t ParseTaskState(const OC50::TString& name);

    // The level and the index among its kind (0 for single stations). The progress bar is made
    // hidden and registered; the kind then fetches and loads its configuration.
    TStation(int32_t level, int32_t index);
    ~TStation() override;

    // The object's attributes, then "graphics", "control_pnt", "pointers",
    // "texture_progress_back", "texture_progress", "pos_progress_back" and "off_progress". A
    // missing element logs one line and leaves the station without graphics, pointers or bar.
    void LoadFromXml(TDataElement element) override;
    // The graphics and pointers move along; the bar stays where its element put it.
    void SetPosition(OC50::TVec2 position) override;
    // Pointers at the layer plus their own, the bar at the layer + 2 (both saturated).
    void SetLayer(int32_t layer) override;
    int32_t GetIndex() override { return m_index; }

    // The item kind the station would hand out now; 0 for none.
    virtual int32_t GetProducedItemMask() = 0;
    virtual bool CanGiveItem(int32_t itemKind) = 0;
    // Replaces the graphics by a group built from the element.
    virtual void CreateGraphics(TDataElement element);
    // The waiter has arrived: the queued task is taken and starts.
    virtual void StartTask();
    // The station's work for one task is done.
    virtual void FinishTask();
    // A task was queued: one more pointer shows.
    virtual void Enqueue();
    // A queued task was taken. The count never drops below 0, so a task started with none
    // queued leaves no debt a later click would pay off silently.
    virtual void Dequeue();
    virtual bool HasQueuedTasks() { return m_taskCount > 0; }
    // The trash bin's attention pulse; nothing for the others.
    virtual void Blink() {}

    // Hands the task state to the level's hints, with the station's index and kind.
    void NotifyTaskState(int32_t state);

    int32_t GetLevel() const { return m_level; }
    int32_t GetTaskCount() const { return m_taskCount; }
    // Null until loaded from an element.
    TGraphics* GetGraphics() const { return m_graphics.get(); }
    const OC50::TString& GetControlPoint() const { return m_controlPoint; }
    const std::vector<std::unique_ptr<TStationPointer>>& GetPointers() const { return m_pointers; }
    const OC50::TSpritePtr& GetProgressBack() const { return m_progressBack; }

protected:
    // The kinds' usual hit test: never while locked, else the polygon's; the graphics glow
    // exactly while the answer is true.
    bool HitTestAndHighlight(OC50::TVec2 point);
    // Shows the bar filled to the fraction (0..1) from the left, or from the top.
    void ShowProgress(float fraction, bool horizontal);
    void HideProgress();
    // The waiter's tray is full: she says so, and the level's trash bin (when built) blinks.
    void SignalTrayFull();
    // The station part of a kind's load, then placed and layered, once its graphics exist.
    void LoadPlaced(TDataElement element);
    // A click's usual answer: unless locked, the task is queued for the waiter.
    void EnqueueForWaiter();
    // The element of the graphics that the hover step moves; a missing one is named in one
    // "Warning: " line and the step then does nothing.
    TSpriteSystemElement* FindHoverElement(const char* name);
    // The usual hit test, and the element opens by one frame as the pointer arrives and closes
    // by one as it leaves; while it plays its own animation its frame is left alone.
    bool HitTestAndStep(OC50::TVec2 point, TSpriteSystemElement* element);
    // Plays the element's "main" animation through its whole subtree unless it is playing.
    static void PlayUnlessAnimating(TSpriteSystemElement* element);
    // The running level's waiter; null outside a level.
    static TWaiter* LevelWaiter();

private:
    OC50::TSpritePtr m_progressFill;
    OC50::TSpritePtr m_progressBack;
    OC50::TVec2 m_fillOffset;
    OC50::TVec2 m_barPosition;
    std::unique_ptr<TGraphics> m_graphics;
    std::vector<std::unique_ptr<TStationPointer>> m_pointers;
    OC50::TString m_controlPoint;
    int32_t m_taskCount = 0;
    int32_t m_level;
    int32_t m_index;
};
