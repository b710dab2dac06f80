#include "document/history.h"

#include "document/work_runner.h"

#include <algorithm>

#include "document/document.h"

CHistory history;

void SHistoryStep::undo() {
    for (auto c = changes.rbegin(); c != changes.rend(); ++c) (*c)->undo();
    measure();
}

void SHistoryStep::redo() {
    for (auto& c : changes) c->redo();
    measure();
}

SStepFocus SHistoryStep::focus() const {
    for (const auto& c : changes)
        if (const SStepFocus f = c->focus(); !f.empty()) return f;
    return {};
}

void SHistoryStep::measure() {
    heldBytes = description.size();
    for (const auto& c : changes) heldBytes += c->heldBytes() + sizeof(CChange);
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

bool CHistory::undo() {
    if (!canUndo()) return false;
    // Undoing a pixel command decodes the faces it replaced: long work.
    SHistoryStep& step = steps_[position_ - 1];
    RunWork("Undo " + step.description, [&step] { step.undo(); });
    lastFocus_ = step.focus();
    --position_;
    updateModified();
    record(step.changesArchive ? Event::Step : Event::SettingStep);
    return true;
}

bool CHistory::redo() {
    if (!canRedo()) return false;
    SHistoryStep& step = steps_[position_];
    RunWork("Redo " + step.description, [&step] { step.redo(); });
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
    document.archiveModified = !atSavedPoint();
    if (listener_) listener_();
}
