#include "FuncLayer/Log/OcLog.h"

#include "FuncLayer/Log/DailyFileLog.h"

void OcLog::InitLog(const std::string& path) { DailyFileLog::GetInstance().Init(path); }
void OcLog::Info(std::string_view message) { DailyFileLog::GetInstance().Info(message); }
void OcLog::Error(std::string_view message) { DailyFileLog::GetInstance().Error(message); }
void OcLog::Warn(std::string_view message) { DailyFileLog::GetInstance().Warn(message); }
void OcLog::Debug(std::string_view message) { DailyFileLog::GetInstance().Debug(message); }
