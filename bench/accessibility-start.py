#!/usr/bin/python3
# Start-up time and resident memory of Vanto with the accessibility bus
# running and without it, side by side. Run: bench/accessibility-start.py
# [VANTO] (default build/Vanto). Each case starts Vanto on the headless
# display ROUNDS times (VANTO_BENCH_ROUNDS, default 5) and gives medians:
# the time from the start to the about window's trace line ("shown"), the
# resident memory then and a second later, and with the bus the time until
# a client finds Vanto on it.
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
ROUNDS = int(os.environ.get("VANTO_BENCH_ROUNDS", "5"))


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def on_bus():
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
    desktop = Atspi.get_desktop(0)
    return any(desktop.get_child_at_index(i) is not None
               and desktop.get_child_at_index(i).get_name() == "Vanto"
               for i in range(desktop.get_child_count()))


def one_round(vanto, bus):
    env = dict(os.environ, KIT_DISPLAY="headless")
    env.pop("DISPLAY", None)
    start = time.monotonic()
    app = subprocess.Popen([vanto], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    for raw in app.stdout:
        if b"About Window Started" in raw:
            break
    shown = time.monotonic() - start
    rss_shown = rss_kib(app.pid)
    found = None
    if bus:
        while not on_bus():
            time.sleep(0.01)
        found = time.monotonic() - start
    time.sleep(1.0)
    rss_settled = rss_kib(app.pid)
    app.kill()
    app.wait()
    return shown, rss_shown, rss_settled, found


def measure(vanto, bus):
    rounds = [one_round(vanto, bus) for _ in range(ROUNDS)]
    med = lambda i: statistics.median(r[i] for r in rounds)  # noqa: E731
    line = "%-12s shown %6.1f ms   RSS shown %7d KiB   RSS +1 s %7d KiB" % (
        "bus" if bus else "no bus", med(0) * 1000, med(1), med(2))
    if bus:
        line += "   on the bus %6.1f ms" % (med(3) * 1000)
    print(line, flush=True)


def main():
    vanto = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build/Vanto"))
    if len(sys.argv) > 2 and sys.argv[2] == "--inside-bus":
        measure(vanto, True)
        return
    env = dict(os.environ)
    for name in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "DISPLAY"):
        env.pop(name, None)
    os.environ.clear()
    os.environ.update(env)
    measure(vanto, False)
    client = os.path.join(ROOT, "tests/accessibility/vanto_atspi.py")
    script = ('/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 & bus=$!; '
              '/usr/bin/python3 "%s" --ready && /usr/bin/python3 "%s" "%s" --inside-bus; '
              'kill $bus' % (client, __file__, vanto))
    subprocess.run(["dbus-run-session", "--", "bash", "-c", script], check=True,
                   stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
