/*
 * Sends one record through a log client that lives only for the call.
 */
#include "LogicalLayer/InfoLogModule/TwkInfoLog.h"

#include "LogicalLayer/InfoLogModule/aliyun_log.h"

void TwkInfoLog::sendAliyunLog(const std::string& page, const std::string& activity, const std::string& attribute,
                               const std::string& source) {
  // The client takes source before activity, unlike this method's own parameters; all are strings,
  // so a swap would compile.
  aliyun_log client(page.c_str(), source.c_str(), activity.c_str());
  client.add_josn_data(attribute.c_str());
  client.send_and_clear();
}
