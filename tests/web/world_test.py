#!/usr/bin/python3
"""The driving world in a real browser: headless Chromium against `torquelle serve`, a level of
each mode driven by the page's keys.

    world_test.py TORQUELLE

- the road lies under the next gate (the picture sampled where the gate stands);
- the arrow shows when the next gate is behind the car, and points to it;
- the front wheels turn with the steering (from the page's own drawing state);
- skid marks are laid, and tyre smoke puffs, during a held slide;
- the fail panel says why the level was lost (a timed level left standing runs out of time);
- a drift level draws its pad, and the timed level its clock.

Screenshots at phone size go to $TQ_BROWSER_SHOTS when it is set. Exit 0 when everything held,
77 (a skip) when the machine cannot run it, 1 otherwise.
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from browser_test import selenium_missing, shots_folder, SKIP, Failure, Page, Server, check, drive_a_level, step, to_menu  # noqa: E402

PHONE = (844, 390)


def hold(page, *keys):
    from selenium.webdriver.common.action_chains import ActionChains
    chain = ActionChains(page.driver)
    for k in keys:
        chain.key_down(k)
    chain.perform()


def release(page, *keys):
    from selenium.webdriver.common.action_chains import ActionChains
    chain = ActionChains(page.driver)
    for k in keys:
        chain.key_up(k)
    chain.perform()


def hud(page):
    return page.js('return window.torquelle.hud();') or {}


def facts(page):
    return page.js('const v = window.torquelle.view; return v && v.facts && v.facts.hud || null;') or {}


def next_gate(page):
    return page.js("const o = window.torquelle.view.objects; for (const id in o) if (o[id].role === 'gate-next') "
                   "return id; return null;")


def pixel(image, x, y):
    width, height, at = image
    x, y = int(x), int(y)
    if not (0 <= x < width and 0 <= y < height):
        return None
    return at(x, y)


def greyish(c):
    return c is not None and max(c) - min(c) < 28 and max(c) < 150


def shoot(page, name, shots):
    """The page as a phone shows it, full size, to $TQ_BROWSER_SHOTS/world-NAME.png; decoded for sampling."""
    from browser_test import decode_png
    png = page.driver.get_screenshot_as_png()
    if shots:
        with open(os.path.join(shots, f'world-{name}.png'), 'wb') as f:
            f.write(png)
    return decode_png(png)


def play_until_driving(page):
    page.wait('the HUD speed', lambda: hud(page).get('speed') is not None, timeout=30)
    # The start sequence counts 3-2-1 before the car takes its inputs.
    time.sleep(4.0)


def to_level(page, mode, level_button):
    """From the menu to a level of `mode` through the mode panel, the garage and the level list."""
    page.click('MainPanel/Modes')
    page.wait_widget(f'ModePanel/Mode{mode}')
    page.click(f'ModePanel/Mode{mode}')
    page.wait_widget('GaragePanel/Go', timeout=30)
    page.click('GaragePanel/Go')
    page.wait_widget(level_button, timeout=20)
    page.click(level_button)
    page.wait('the gameplay scene', lambda: page.state()['scene'] == 'Gameplay', timeout=40)


def leave_level(page):
    from selenium.webdriver.common.keys import Keys
    hold(page, Keys.ESCAPE)
    release(page, Keys.ESCAPE)
    page.wait_widget('Pause/Home', timeout=10)
    page.click('Pause/Home')
    to_menu(page)


def test_world(binary, shots):
    from browser import Browser
    from selenium.webdriver.common.keys import Keys
    data = tempfile.mkdtemp(prefix='tq-world-')
    server = browser = None
    try:
        server = Server(binary, data, '--seed', '7')
        browser = Browser(*PHONE)
        page = Page(browser.driver)
        browser.driver.get(server.address)
        page.wait('the player role', lambda: page.state() and page.state()['role'] == 'player', close_ads=False)
        to_menu(page)

        step('the garage shows the car model built from its look')
        page.click('MainPanel/Modes')
        page.wait_widget('ModePanel/Mode0')
        page.click('ModePanel/Mode0')
        page.wait_widget('GaragePanel/Go', timeout=30)
        time.sleep(0.8)
        check(page.js("const v = window.torquelle.view; return !!(v.facts && v.facts.looks && "
                      "Object.keys(v.facts.looks).length);"), 'the garage\'s car brings its look')
        shoot(page, 'garage', shots)
        page.click('GaragePanel/Go')
        level = page.wait('the first level button', lambda: page.js(
            "for (const el of document.querySelectorAll('#panels .w')) if (el.dataset.kind === 'button' && "
            "/LevelPanel\\/(.*\\/)?\\d+$/.test(el.dataset.path) && !el.classList.contains('off')) return el.dataset.path;"
            "return null;"), timeout=20)
        page.click(level)
        page.wait('the gameplay scene', lambda: page.state()['scene'] == 'Gameplay', timeout=40)
        play_until_driving(page)

        step('the road lies under the next gate')
        gate = page.wait('the next gate', lambda: next_gate(page))
        # A point on the ground just before the gate, off its posts and under its veil's edge.
        spot = page.wait('the gate in the picture', lambda: page.js(
            'return window.torquelle.whereDrawn(arguments[0], [3, 0.05, 4]);', gate))
        image = shoot(page, 'gates', shots)
        check(greyish(pixel(image, spot['x'], spot['y'])),
              f'the picture under the gate is road grey: {pixel(image, spot["x"], spot["y"])} at {spot}')
        grass = page.js('return window.torquelle.whereDrawn(arguments[0], [-40, 0.05, 4]);', gate)
        # Only where the world itself is seen there: a HUD control drawn over that spot is no ground.
        if grass and 0 <= grass['x'] < PHONE[0] and page.js(
                "for (const e of document.querySelectorAll('#panels .w')) { const r = e.getBoundingClientRect();"
                " if (e.offsetParent && arguments[0] >= r.left && arguments[0] <= r.right && arguments[1] >= r.top &&"
                " arguments[1] <= r.bottom && getComputedStyle(e).backgroundImage !== 'none') return false; } return true;",
                grass['x'], grass['y']):
            check(not greyish(pixel(image, grass['x'], grass['y'])), f'beside the road is not road: {grass}')
        check(hud(page).get('gates', '').startswith('gate 1 /'), f'the HUD counts the gates: {hud(page)}')
        check('km/h' not in str(hud(page).get('speed')), 'the HUD shows the speed')

        step('the front wheels follow the steering')
        hold(page, Keys.ARROW_RIGHT)
        page.wait('the wheels turned right', lambda: (page.js('return window.torquelle.carState();') or {})
                  .get('wheelTurn', 0) < -0.3, timeout=5)
        check(facts(page).get('steer', 0) > 0.5, f'the game steers right: {facts(page)}')
        release(page, Keys.ARROW_RIGHT)
        hold(page, Keys.ARROW_LEFT)
        page.wait('the wheels turned left', lambda: (page.js('return window.torquelle.carState();') or {})
                  .get('wheelTurn', 0) > 0.3, timeout=5)
        release(page, Keys.ARROW_LEFT)

        step('a held slide lays skid marks')
        before = page.js('return window.torquelle.carState().skids;')
        hold(page, Keys.ARROW_UP)
        page.wait('some speed', lambda: facts(page).get('speed', 0) > 45, timeout=15)
        hold(page, Keys.ARROW_LEFT, Keys.SPACE)
        page.wait('skid marks', lambda: page.js('return window.torquelle.carState().skids;') > before + 5, timeout=6)
        check(page.js('return window.torquelle.carState().puffs;') > 0, 'the slide smokes')
        release(page, Keys.SPACE)

        step('the arrow points to the gate once it is behind the car')
        # Keep turning left until the gate lies behind.
        page.wait('the gate behind', lambda: abs(facts(page).get('gate', {}).get('bearing', 0)) > 130, timeout=20)
        release(page, Keys.ARROW_LEFT, Keys.ARROW_UP)
        shown = page.wait('the arrow', lambda: hud(page).get('arrow'), timeout=5)
        bearing = facts(page)['gate']['bearing']
        check(abs(shown['bearing'] - bearing) < 25, f'the arrow turns by the gate\'s bearing: {shown} vs {bearing}')
        turned = page.js("const e = document.querySelector('.hud-arrow div'); return e.style.transform;")
        check('rotate(' in turned, f'the arrow is drawn turned: {turned}')
        shoot(page, 'arrow', shots)
        leave_level(page)

        step('a drift level: the pad, the drift score beside the car')
        to_level(page, 1, level)
        play_until_driving(page)
        check(page.js("const o = window.torquelle.view.objects; return Object.values(o).some((x) => x.role === 'pad');"),
              'the drift level has its pad')
        hold(page, Keys.ARROW_UP)
        page.wait('drift speed', lambda: facts(page).get('speed', 0) > 85, timeout=20)
        hold(page, Keys.ARROW_RIGHT, Keys.SPACE)
        page.wait('the drift score beside the car', lambda: hud(page).get('drift'), timeout=8)
        shoot(page, 'drift', shots)
        release(page, Keys.ARROW_UP, Keys.ARROW_RIGHT, Keys.SPACE)
        leave_level(page)

        step('a timed level: the clock; the fail panel says why')
        to_level(page, 2, level)
        play_until_driving(page)
        check(':' in (hud(page).get('clock') or ''), f'the timed level shows its clock: {hud(page)}')
        shoot(page, 'timed', shots)
        # Standing still, the clock runs out: the fail panel comes with the reason beside it.
        reason = page.wait('the fail reason', lambda: hud(page).get('fail'), timeout=45)
        check(reason == 'Time ran out', f'the reason is the clock: {reason!r}')
        check(facts(page).get('failReason') == 'time', f'the game says the time: {facts(page)}')
        time.sleep(3.5)  # the banner, then the fail panel
        shoot(page, 'failed', shots)
        return 0
    finally:
        if browser:
            browser.close()
        if server:
            server.stop()


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    binary = sys.argv[1]
    if selenium_missing():
        return SKIP
    help_text = subprocess.run([binary, 'serve', '--help'], capture_output=True, text=True)
    if help_text.returncode != 0:
        print('skipped: this torquelle has no serve command')
        return SKIP
    shots = shots_folder()
    started = time.time()
    try:
        status = test_world(binary, shots)
    except Failure as e:
        print(f'FAIL browser.world: {e}')
        return 1
    print(f'browser.world: {time.time() - started:.0f} s')
    return status or 0


if __name__ == '__main__':
    sys.exit(main())
