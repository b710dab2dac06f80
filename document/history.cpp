#include "document/history.h"

#include "document/work_runner.h"

#include <algorithm>

#include "document/face_restore.h"
#include "list/messages.h"

void SHistoryStep::undo() {
    size_t undone = 0;
    try {
        for (auto c = changes.rbegin(); c != changes.rend(); ++c, ++undone) (*c)->undo();
    } catch (...) {
        // The changes taken back so far are made again, oldest first: the step stays made. They
        // go back without decoding anything (CChange::settle has not run yet).
        for (size_t i = changes.size() - undone; i < changes.size(); ++i) changes[i]->redo();
        settle();
        throw;
    }
    settle();
}

void SHistoryStep::redo() {
    size_t made = 0;
    try {
        for (; made < changes.size(); ++made) changes[made]->redo();
    } catch (...) {
        // The changes made so far are taken back, newest first: the step stays undone.
        while (made > 0) changes[--made]->undo();
        settle();
        throw;
    }
    settle();
}

void SHistoryStep::settle() {
    for (auto& c : changes) c->settle();
    // The measure only bounds the history's memory, and counting a folder's bytes allocates: a
    // step that has moved (an import taken back while memory runs out) must not be reported as a
    // step that failed to move. It keeps its last measure then.
    try {
        measure();
    } catch (...) {
    }
}

SStepFocus SHistoryStep::focus() const {
    for (const auto& c : changes)
        if (const SStepFocus f = c->focus(); !f.empty()) return f;
    return {};
}

void SHistoryStep::measure() {
    uint64_t bytes = description.size();
    for (const auto& c : changes) bytes += c->heldBytes() + sizeof(CChange);
    heldBytes = bytes;
}

CHistory::~CHistory() {
    // At program end: free what the steps hold, newest first, without touching the document.
    while (!steps_.empty()) steps_.pop_back();
}

void CHistory::reset() {
    // Newest first: a step never holds what an older one still points to.
    while (!steps_.empty()) steps_.pop_back();
    position_ = 0;
    saved_ = 0;
    lastFocus_ = {};
    updateModified();
    record(Event::Reset);
}

void CHistory::dropRedo() {
    while (steps_.size() > position_) steps_.pop_back();
    if (saved_ > long(position_)) saved_ = -1;
}

void CHistory::push(SHistoryStep step) {
    dropRedo();
    step.measure();
    lastFocus_ = step.focus();
    steps_.push_back(std::move(step));
    ++position_;
    trim();
    updateModified();
    record(steps_.back().changesArchive ? Event::Step : Event::SettingStep);
}

void CHistory::trim() {
    uint64_t total = heldBytes();
    while (steps_.size() > 1 && (steps_.size() > maxSteps_ || total > maxBytes_)) {
        // Only done steps are dropped here: trim runs right after a push, with nothing to redo.
        total -= steps_.front().heldBytes;
        steps_.pop_front();
        --position_;
        saved_ = saved_ > 0 ? saved_ - 1 : -1;
    }
}

uint64_t CHistory::heldBytes() const {
    uint64_t total = 0;
    for (const SHistoryStep& s : steps_) total += s.heldBytes;
    return total;
}

void CHistory::setLimits(size_t maxSteps, uint64_t maxBytes) {
    maxSteps_ = maxSteps ? maxSteps : 1;
    maxBytes_ = maxBytes;
}

std::string CHistory::undoDescription() const { return canUndo() ? steps_[position_ - 1].description : std::string(); }

std::string CHistory::redoDescription() const { return canRedo() ? steps_[position_].description : std::string(); }

namespace {

// Undoing or redoing a pixel command decodes the faces it replaced: long work. A face that does
// not decode fails the move of the step, which then stays where it was; the user is told which.
// A step moves whole, so the work is not offered a cancel.
bool MoveStep(const std::string& what, SHistoryStep& step, void (SHistoryStep::*move)()) {
    try {
        RunWork(what, WorkCancel::NotOffered, [&step, move] { (step.*move)(); });
    } catch (const CFaceRestoreFailed& e) {
        ShowMessage("message", what + " was not done: " + e.what() + ".");
        return false;
    }
    return true;
}

}  // namespace

bool CHistory::undo() {
    if (!canUndo()) return false;
    SHistoryStep& step = steps_[position_ - 1];
    if (!MoveStep("Undo " + step.description, step, &SHistoryStep::undo)) return false;
    lastFocus_ = step.focus();
    --position_;
    updateModified();
    record(step.changesArchive ? Event::Step : Event::SettingStep);
    return true;
}

bool CHistory::redo() {
    if (!canRedo()) return false;
    SHistoryStep& step = steps_[position_];
    if (!MoveStep("Redo " + step.description, step, &SHistoryStep::redo)) return false;
    lastFocus_ = step.focus();
    ++position_;
    updateModified();
    record(step.changesArchive ? Event::Step : Event::SettingStep);
    return true;
}

void CHistory::markSaved() {
    saved_ = long(position_);
    updateModified();
    record(Event::Saved);
}

bool CHistory::atSavedPoint() const {
    if (saved_ < 0) return false;
    const size_t a = std::min(size_t(saved_), position_), b = std::max(size_t(saved_), position_);
    for (size_t i = a; i < b; ++i)
        if (steps_[i].changesArchive) return false;
    return true;
}

void CHistory::updateModified() {
    modified_ = !atSavedPoint();
    if (listener_) listener_();
}
