/*
 * Turns the progress of child operations into one overall value: finished shares add up in
 * m_completed, and the running child adds its part on top. Start a child before reporting on it,
 * and end it once, so that its share is counted once.
 */
#include "DiskOperations/Common/CCallBackOperate.h"

CCallBackOperate::CCallBackOperate(CTaskProgress* progress, unsigned scale)
    : m_taskProgress(progress), m_scale(scale) {}

CCallBackOperate::~CCallBackOperate() { m_taskProgress = nullptr; }

void CCallBackOperate::StartChildOperation(unsigned step, unsigned share, unsigned) {
  if (!m_taskProgress) return;
  m_childShare = share;
  m_childStep = step;
}

int CCallBackOperate::SetCurChildOperationValue(unsigned percent) {
  if (!m_taskProgress) return 0;
  // With 40 completed, a share of 30 and 50 percent done, the part is 15 and the value 55; a scale
  // of 99 then reports 54.
  const uint64_t part = uint64_t{m_childShare} * (percent > 100 ? 100 : percent) / 100;
  SetAbsoluteValue(kEngineProgress, static_cast<int>(m_completed + part), m_childStep);
  return 0;
}

int CCallBackOperate::EndCurChildOperation() {
  if (!m_taskProgress) return 0;
  m_completed += m_childShare;
  SetAbsoluteValue(kEngineProgress, static_cast<int>(m_completed), m_childStep);
  return 0;
}

void CCallBackOperate::SetAbsoluteValue(TASK_PROGRESSTYPE type, int value, unsigned code) {
  if (m_finished) return;
  const int scaled = static_cast<int>(static_cast<int64_t>(value) * m_scale / 100);
  // The flag is set before the report goes out, so this 100 still reaches the task and later
  // progress does not.
  if (scaled == 100) m_finished = true;
  if (m_taskProgress) m_taskProgress->SetAbsoluteValue(type, scaled, code);
}

void CCallBackOperate::SetError(uint32_t code) {
  if (m_taskProgress) m_taskProgress->SetAbsoluteValue(kEngineProgress, -static_cast<int>(code), 0);
}

unsigned CCallBackOperate::DoMessageLoop() const {
  if (!m_cancelEnabled.load(std::memory_order_relaxed)) return 0;
  return m_cancelled.load(std::memory_order_relaxed) ? kCancelled : 0;
}
