#pragma once
// The edit history of a document. Every change to the archive is one step made of small
// reversible changes (document/edit.h builds them); the history undoes and redoes whole steps,
// knows which step was last saved, and keeps the archive's modified flag equal to "not at the
// saved step".
//
// Bound: at most MaxSteps steps and DefaultByteLimit bytes held outside the archive (packed
// records of replaced faces, deleted textures and folders with their pixels); the oldest steps
// go first, the newest step always stays. 1000 steps cover a long day of renames and moves;
// 256 MiB keep about a hundred pixel commands on 1024 x 1024 faces while leaving room for the
// archive itself.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CTexFolder;
class CTexture;

// What a step is about in the archive's present state, for the views to select after the step is
// made, undone or redone: a texture (and one of its faces), or a folder alone when the texture is
// gone (or the step is about a folder). All null when the step names nothing (a setting).
struct SStepFocus {
    CTexFolder* folder = nullptr;
    CTexture* texture = nullptr;
    int face = -1;
    bool empty() const { return !folder && !texture; }
};

// One reversible change. `redo` makes it (also the first time), `undo` takes it back; a change
// owns whatever it holds outside the archive in the state it is in, and frees it on destruction.
class CChange {
public:
    virtual ~CChange() = default;
    virtual void redo() = 0;
    virtual void undo() = 0;
    // Bytes this change keeps alive outside the archive in its present state.
    virtual uint64_t heldBytes() const { return 0; }
    // What the change is about, in its present state (made or taken back).
    virtual SStepFocus focus() const { return {}; }
    // Called once the whole step has been made or taken back (or has gone back to where it was
    // after a failure): a change may keep what it needs to go back without failing until then,
    // and drop it here.
    virtual void settle() {}
};

struct SHistoryStep {
    std::string description;  // "Delete brick": the Edit menu shows "Undo Delete brick"
    std::vector<std::unique_ptr<CChange>> changes;
    uint64_t heldBytes = 0;  // measured when the step last changed state
    bool changesArchive = true;  // false for a setting (the compression): the archive stays as saved

    // Each moves the whole step or nothing: when a change fails (its exception goes on to the
    // caller), the changes already moved go back, and the step stays where it was.
    void undo();
    void redo();
    // Lets every change drop what it kept for going back (CChange::settle), then measures.
    void settle();
    void measure();
    // The focus of the first change that names something: the object the step is chiefly about.
    SStepFocus focus() const;
};

class CHistory {
public:
    static constexpr size_t MaxSteps = 1000;
    static constexpr uint64_t DefaultByteLimit = uint64_t(256) << 20;

    // `modified` is the document's modified flag, which the history keeps equal to "not at the
    // saved step".
    explicit CHistory(bool& modified) : modified_(modified) {}
    CHistory(const CHistory&) = delete;
    CHistory& operator=(const CHistory&) = delete;

    // A new history whose present state is the saved one (New, Open, Reopen).
    void reset();
    // Adds a step that has just been made; the steps that could be redone are dropped.
    void push(SHistoryStep step);

    bool canUndo() const { return position_ > 0; }
    bool canRedo() const { return position_ < steps_.size(); }
    std::string undoDescription() const;  // empty when there is nothing to undo
    std::string redoDescription() const;
    // False when there is nothing to undo (redo), and when the step could not be taken: a face
    // whose record does not decode leaves the step and the archive where they were, and a
    // message through the message sink names the face. Other exceptions (a cancel) reach the
    // caller, with the step and the archive likewise where they were.
    bool undo();
    bool redo();

    // The present state is what the archive file now holds.
    void markSaved();
    // No step that changes the archive lies between the saved state and the present one.
    bool atSavedPoint() const;

    // What the step last pushed, undone or redone is about, as it stands now.
    SStepFocus lastFocus() const { return lastFocus_; }

    size_t undoCount() const { return position_; }
    size_t redoCount() const { return steps_.size() - position_; }
    uint64_t heldBytes() const;
    // Tests and tools choose smaller bounds; reset() keeps them.
    void setLimits(size_t maxSteps, uint64_t maxBytes);

    // Called after every change of the history (push, undo, redo, saved point, reset): the
    // editor keeps its Edit menu current with it.
    void setListener(std::function<void()> listener) { listener_ = std::move(listener); }

    // What the recovery journal hears of: a new history (New, Open), the present state saved,
    // and every change of the present state (a step pushed, undone or redone; a step that changes
    // only a setting is told apart).
    enum class Event { Reset, Saved, Step, SettingStep };
    void setRecorder(std::function<void(Event)> recorder) { recorder_ = std::move(recorder); }

    ~CHistory();

private:
    void trim();
    void dropRedo();
    void updateModified();
    void record(Event e) {
        if (recorder_) recorder_(e);
    }

    bool& modified_;
    std::deque<SHistoryStep> steps_;
    size_t position_ = 0;  // steps before it are done, the others undone
    long saved_ = 0;       // position of the saved state; -1 once it can no longer be reached
    std::function<void()> listener_;
    std::function<void(Event)> recorder_;
    SStepFocus lastFocus_;
    size_t maxSteps_ = MaxSteps;
    uint64_t maxBytes_ = DefaultByteLimit;
};
