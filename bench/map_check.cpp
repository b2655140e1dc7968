// Map check benchmark: the decision every disk writer asks before it trusts
// a volume's allocation map (clean marks, then the records walked against
// the map), on the FAT16, FAT32, exFAT or NTFS volume that fills IMAGE.
//
//   bench_map_check IMAGE [--runs N]
//
// Prints the verdict (and the first disagreeing record, in words), one line
// "checked in SECONDS s" per run and, with more
// than one run, "median SECONDS s". Exits 0 when the map is trusted, 1 when
// it is not, 2 on a bad command line. bench/map_check_compare.sh sets it
// side by side with ntfsclone's cluster accounting and fsck.fat -n.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "FuncLayer/DiskParse/AllocationTrust.h"
#include "FuncLayer/DiskParse/CDiskIO.h"

int main(int argc, char** argv) {
  int runs = 1;
  if (argc == 4 && std::string(argv[2]) == "--runs") runs = std::atoi(argv[3]);
  if ((argc != 2 && argc != 4) || runs < 1) {
    std::fprintf(stderr, "usage: bench_map_check IMAGE [--runs N]\n");
    return 2;
  }
  std::vector<double> times;
  AllocationTrust::Answer answer;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    CDiskIO device(argv[1], nullptr);
    answer = AllocationTrust::Judge(&device, 0);
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::printf("%s\n", AllocationTrust::VerdictName(answer.verdict));
  if (!answer.disagreement.empty()) std::printf("%s\n", answer.disagreement.c_str());
  for (double t : times) std::printf("checked in %.3f s\n", t);
  if (runs > 1) std::printf("median %.3f s\n", bench::medianOf(times));
  return answer.trusted() ? 0 : 1;
}
