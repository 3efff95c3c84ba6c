// End-to-end tests of output that cannot be written: standard output on a full disk, or closed.
// A result of 0 then becomes -4 (252), other results stand, and one line on standard error
// says why; the command itself still does its work.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/end_to_end.h"
#include "tests/e2e/process_runner.h"

namespace {

class FailedOutput : public EndToEnd {
 protected:
  RunResult VolmoWritingTo(StandardOutput output, const std::vector<std::string>& args) {
    std::vector<std::string> argv = runner_;
    argv.push_back(exe_);
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult result = RunProgram(argv, 120, output);
    EXPECT_FALSE(result.timed_out);
    return result;
  }
};

TEST_F(FailedOutput, IsReportedOnStandardErrorAndNeverAsSuccess) {
  for (StandardOutput output : {STDOUT_FULL, STDOUT_CLOSED}) {
    Victim victim = StartVictim(VictimName());
    struct Case {
      std::vector<std::string> args;
      int status;
    } cases[] = {
        {{"-l"}, 252},
        {{"-k", victim.name}, 252},
        {{"-k", UniqueName("volmoNobody")}, 254},
        {{"-x"}, 1},
        {{"-h"}, 252},
        {{}, 1},
    };
    for (const Case& c : cases) {
      const std::string what = (c.args.empty() ? "(none)" : c.args[0]) + " to " +
                               (output == STDOUT_FULL ? "a full disk" : "a closed output");
      RunResult run = VolmoWritingTo(output, c.args);
      EXPECT_EQ(run.exit_status, c.status) << what;
      EXPECT_EQ(run.err.rfind("Error: Writing standard output", 0), 0u) << what << ": " << run.err;
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << what << ": one line: " << run.err;
    }
    ExpectKilled(*victims_, victim);
  }
}

}  // namespace
