/*
 * Reads the restore command line and picks the restore: a source of exactly "/" replicates the
 * running system, any other source is block copied.
 */
#include "tools/AsrOptions.h"
#include "tools/Tools.h"

namespace macsim {

std::optional<AsrOptions> parseAsr(ToolContext& ctx) {
  AsrOptions o;
  const auto& args = ctx.args();
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool hasValue = i + 1 < args.size();
    // The next word is taken as the value whatever it looks like, so "--source --erase" makes
    // "--erase" the source. As the last word, an option that needs a value falls through to the
    // unknown option error.
    if ((a == "--source" || a == "-source" || a == "-s") && hasValue) o.source = args[++i];
    else if ((a == "--target" || a == "-target" || a == "-t") && hasValue) o.target = args[++i];
    else if ((a == "--sourcevolumeUUID" || a == "-sourcevolumeUUID") && hasValue) o.sourceVolumeUuid = args[++i];
    else if (a == "--erase" || a == "-erase") o.erase = true;
    else if (a == "restore" || a == "--noprompt" || a == "-noprompt" || a == "--no-personalization" ||
             a == "--verbose" || a == "-verbose" || a == "--puppetstrings" || a == "-puppetstrings") continue;
    else {
      ctx.err("asr: unknown option " + a + "\n");
      return std::nullopt;
    }
  }
  // An empty value counts as a missing one.
  if (o.source.empty() || o.target.empty()) {
    ctx.err("Usage: asr restore --source <source> --target <target> [--erase] [--sourcevolumeUUID uuid]\n");
    return std::nullopt;
  }
  return o;
}

int runAsr(ToolContext& ctx) {
  auto options = parseAsr(ctx);
  if (!options) return 1;
  if (options->source == "/") return asrRestoreRunningSystem(ctx, *options);
  return asrBlockCopy(ctx, *options);
}

}  // namespace macsim
