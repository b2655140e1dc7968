/*
 * Looks a drive up by name in the system profiler's storage report and returns its medium type, or
 * the default.
 */
#include "FuncLayer/LibDevMan/TwkMediumType.h"

#include "FuncLayer/LibDevMan/TwkPlistField.h"

std::string TwkMediumType::From(const std::optional<vc::PlistValue>& report,
                                const std::optional<std::string>& driveName) {
  if (!report || !driveName) return kDefault;
  for (const vc::PlistValue& dataType : report->array()) {
    for (const vc::PlistValue& item : TwkPlistField::List(dataType, "_items")) {
      const vc::PlistValue* drive = item.find("physical_drive");
      if (!drive || TwkPlistField::Text(*drive, "device_name") != driveName) continue;
      // A matching drive without a medium type does not end the search; a later item of the same
      // name may still supply it.
      if (auto medium = TwkPlistField::Text(*drive, "medium_type")) return *medium;
    }
  }
  return kDefault;
}
