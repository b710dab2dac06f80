/*
 * Keeps one process-wide set of limits that scopes swap and restore.
 */
#include "document/recovery_limits.h"

namespace {

SJournalLimits limits;

}  // namespace

const SJournalLimits& JournalLimits() { return limits; }

// The old limits are copied before the overwrite, so scopes can nest.
CJournalLimitsScope::CJournalLimitsScope(const SJournalLimits& chosen) : saved_(limits) { limits = chosen; }

CJournalLimitsScope::~CJournalLimitsScope() { limits = saved_; }
