#!/usr/bin/python3
"""The page's frame rate in headless Chromium at a phone's 844x390 and at 1280x720 while a level
(its road, walls and scenery) is driven.

    bench/page_fps.py TORQUELLE [OUT.json] [SECONDS]

Starts `torquelle serve --autopilot` on a scratch data directory and, for each page size, plays
from the menu to a level in a fresh browser (software WebGL: SwiftShader), then reads the page's
requestAnimationFrame times for SECONDS (default 5) while the autopilot drives, and prints the
frame rate (frames over the span), the median and 95th-percentile frame times. OUT.json holds
{"sizes": [one result per size]}. Target: at least 30 frames a second at each size.
"""
import json
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), 'tests', 'web'))

from browser import Browser  # noqa: E402
import browser_test as bt  # noqa: E402


def main():
    binary = sys.argv[1]
    out = sys.argv[2] if len(sys.argv) > 2 else None
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 5.0
    results = []
    for width, height in SIZES:
        result = measure(binary, width, height, seconds)
        if result is None:
            return 1
        results.append(result)
    if out:
        with open(out, 'w') as f:
            json.dump({'sizes': results}, f)
    return 0


SIZES = [(844, 390), (1280, 720)]


def measure(binary, width, height, seconds):
    data = tempfile.mkdtemp(prefix='tq-page-fps-')
    server = browser = None
    try:
        server = bt.Server(binary, data, '--autopilot', '--seed', '7')
        browser = Browser(width, height)
        page = bt.Page(browser.driver)
        browser.driver.get(server.address)
        bt.to_menu(page)
        bt.drive_a_level(page, None)
        time.sleep(3.5)  # past the countdown: the car drives
        size = page.js('return [window.innerWidth, window.innerHeight]')
        browser.driver.set_script_timeout(seconds + 30)
        times = browser.driver.execute_async_script("""
            const span = arguments[0] * 1000, done = arguments[arguments.length - 1], times = [];
            const start = performance.now();
            function tick(now) { times.push(now); if (now - start < span) requestAnimationFrame(tick); else done(times); }
            requestAnimationFrame(tick);""", seconds)
        scene = page.state()['scene']
        gaps = [b - a for a, b in zip(times, times[1:])]
        fps = (len(times) - 1) / ((times[-1] - times[0]) / 1000) if len(times) > 1 else 0
        p95 = sorted(gaps)[int(len(gaps) * 0.95)] if gaps else 0
        result = {'fps': fps, 'median_ms': statistics.median(gaps) if gaps else 0, 'p95_ms': p95,
                  'frames': len(times), 'size': size, 'scene': scene}
        print(f'page frame rate: {fps:.1f} fps at {size[0]}x{size[1]} in {scene} '
              f'(median frame {result["median_ms"]:.1f} ms, 95th percentile {p95:.1f} ms, {len(times)} frames)')
        return result
    except bt.Failure as e:
        print(f'page frame rate: not measured at {width}x{height}: {e}')
        return None
    finally:
        if browser:
            browser.close()
        if server:
            server.stop()
        shutil.rmtree(data, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
