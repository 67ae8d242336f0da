# The processor time of one run of a command, for the benchmarks that time
# several versions in turn: user and system time of the process, measured by
# the kernel (on a shared machine, waiting for a core is no work done).
import os
import subprocess
import sys


def processor_time(command, failure, env=None, quiet=False):
    """Seconds of processor time; ends the benchmark with `failure` when the command fails."""
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL if quiet else None)
    _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        sys.exit(failure)
    return usage.ru_utime + usage.ru_stime
