#!/usr/bin/python3
"""Every screen a player reaches, judged on the page as a thumb and an eye meet it.

    screens_test.py TORQUELLE

Walks the game in headless Chromium as a landscape phone (844x390, touch) and as a desktop
(1280x720): the splash, the menu and each of its panels, the garage, the paint shop, the level list,
a level's HUD, pause, the complete panel, the lucky wheel, each mini-game and its popup, and a
full-screen ad. On each screen tests/web/audit.js lists the faults: a control under 44x44 px, a text
under 12 px or out of its box, two controls overlapping, a control whose centre a touch does not
reach or that lies under a banner, the touch controls or the status strip, a picture's name written
as text, a panel's text with no card behind it. Prints a table per size; exits 1 on any fault, 77
when the machine has no Chromium. Screenshots go to $TQ_BROWSER_SHOTS when it is set.
"""
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from browser_test import (selenium_missing, shots_folder, SKIP, Failure, MINI_GAMES, Page, Server, check, close_all, keep_the_page,  # noqa: E402
                          step, to_menu)

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
AUDIT = open(os.path.join(HERE, 'audit.js'), encoding='utf-8').read()
PICTURES = sorted(name[:-4] for name in os.listdir(os.path.join(ROOT, 'web', 'img')) if name.endswith('.svg'))

# The menu's panels: the button that opens each, the control that shows it is up, the one that closes it.
MENU_PANELS = [
    ('daily reward', 'MainPanel/DailyReward', 'DailyReward/Back', 'DailyReward/Back'),
    ('settings', 'MainPanel/Settings', 'SettingsPanel/Close', 'SettingsPanel/Close'),
    ('coin store', 'MainPanel/Store', 'StorePanel/Close', 'StorePanel/Close'),
    ('exit', 'MainPanel/Exit', 'ExitPanel/No', 'ExitPanel/No'),
    ('lucky wheel', 'MainPanel/LuckyWheel', 'LuckyWheelPanel/Close', 'LuckyWheelPanel/Close'),
]


class Walk:
    def __init__(self, page, size, shots):
        self.page, self.size, self.shots = page, size, shots
        self.rows = []
        self.ad_judged = False
        page.close_ad_if_shown = self.judge_ad_then_close(page.close_ad_if_shown)

    def judge(self, screen, cards=True):
        """The faults of the screen as it is now, as one row of the table."""
        time.sleep(0.3)  # the panel's tweens settle
        self.page.close_ad_if_shown()
        result = self.page.js(f'return ({AUDIT})(arguments[0], arguments[1]);', PICTURES, cards)
        self.rows.append((screen, result['controls'], result['texts'], result['faults']))
        if self.shots:
            self.page.screenshot(f'{self.size}-{screen.replace(" ", "-")}', self.shots)

    def judge_ad_then_close(self, close):
        def judged():
            ad = self.page.ad_shown()
            if ad and not self.ad_judged:
                self.ad_judged = True
                time.sleep(0.2)
                faults = self.page.js("""
                    const out = [], close = document.getElementById('ad-close').getBoundingClientRect();
                    if (close.width < 44 || close.height < 44) out.push(`ad close: ${close.width}x${close.height} px`);
                    for (const id of ['ad-kind', 'ad-label', 'ad-countdown']) {
                      const el = document.getElementById(id), r = el.getBoundingClientRect();
                      if (el.textContent && (r.right > innerWidth || r.left < 0 || r.top < 0 || r.bottom > innerHeight))
                        out.push(`${id} spills off the page`);
                    }
                    const kind = document.getElementById('ad-kind').textContent.toLowerCase();
                    const word = kind.split(/\\W+/).filter((w) => w)[0] || '';
                    if (!word || kind.split(word).length > 2) out.push(`ad kind "${kind}" does not name its kind once`);
                    return out;""")
                self.rows.append(('full-screen ad', 1, 3, faults))
                if self.shots:
                    self.page.screenshot(f'{self.size}-full-screen-ad', self.shots)
            try:
                close()
            except Exception:  # noqa: BLE001 - the ad ran out while it was judged: nothing to close
                if self.page.ad_shown():
                    raise
        return judged

    def table(self):
        lines = [f'{"screen":<24} {"controls":>8} {"texts":>6} {"faults":>6}']
        for screen, controls, texts, faults in self.rows:
            lines.append(f'{screen:<24} {controls:>8} {texts:>6} {len(faults):>6}')
            lines.extend(f'    {f}' for f in faults)
        return '\n'.join(lines)

    def faults(self):
        return sum(len(r[3]) for r in self.rows)


def upright(page, w):
    """Turned upright mid-level: the page asks to be turned and the game stands still until it is
    turned back (the autopilot drives, so a running game changes every frame)."""
    metrics = lambda width, height: page.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {  # noqa: E731
        'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': True})
    faults = []
    metrics(390, 844)
    try:
        page.wait('the page to ask to be turned', lambda: page.js(
            "return !document.getElementById('turn').hidden && window.innerHeight > window.innerWidth"), close_ads=False)
        time.sleep(0.5)
        held = page.js('return window.torquelle.frame')
        time.sleep(1.5)
        if page.js('return window.torquelle.frame') != held:
            faults.append(f'frames ran while the page was upright ({held} to {page.js("return window.torquelle.frame")})')
        text = page.js("return document.getElementById('turn').textContent")
        if 'Turn' not in text:
            faults.append(f'the upright page says {text!r}')
    finally:
        metrics(844, 390)
    page.wait('the game to run again when turned back', lambda: page.js(
        'return document.getElementById("turn").hidden && window.torquelle.frame') != held, close_ads=False)
    w.rows.append(('upright', 0, 1, faults))


def walk(page, size, shots):
    w = Walk(page, size, shots)
    page.wait('the first view', lambda: page.state() and page.state()['scene'], close_ads=False)
    if page.state()['scene'] == 'Splash':
        w.judge('splash', cards=False)
    to_menu(page)
    w.judge('menu', cards=False)
    for screen, opener, shown, closer in MENU_PANELS:
        page.click(opener)
        page.wait_widget(shown)
        w.judge(screen)
        page.click(closer)
        page.wait_widget('MainPanel/Play')

    page.click('MainPanel/MiniGames')
    page.wait_widget('MiniGamesPanel/PrizeWheel')
    w.judge('mini-games')
    for name, controls, leave in MINI_GAMES:
        page.click(f'MiniGamesPanel/{name}')
        page.wait(f'{name} to open', lambda: page.widget(controls[0]) is not None, timeout=15)
        w.judge(name, cards=False)
        index, deadline = 0, time.time() + 60
        while page.widget('Popup/Claim') is None:
            check(time.time() < deadline, f'{name} showed its reward within 60 s')
            for _ in controls:
                x = next((x for x in page.widgets(controls[index]) if not x['off']), None)
                index = (index + 1) % len(controls)
                if x:
                    page.tap_at(x['x'], x['y'])
                    break
            end = time.time() + 1.5
            while page.widget('Popup/Claim') is None and time.time() < end:
                time.sleep(0.1)
        w.judge(f'{name} popup')
        page.click('Popup/Claim')
        page.wait('the popup to close', lambda: page.widget('Popup/Claim') is None, timeout=5)
        page.click(leave)
        page.wait(f'{name} to close', lambda: page.widget('MiniGamesPanel/PrizeWheel') and
                  page.widget(controls[0]) is None, timeout=15)
    page.click('MiniGamesPanel/Back')
    page.wait_widget('MainPanel/Play')

    page.click('MainPanel/Modes')
    page.wait_widget('ModePanel/Mode0')
    w.judge('modes')
    page.click('ModePanel/Mode0')
    page.wait_widget('GaragePanel/Go', timeout=30)
    w.judge('garage', cards=False)
    page.click('GaragePanel/Paint')
    page.wait_widget('PaintPanel/Close')
    w.judge('paint')
    page.click('PaintPanel/Close')
    page.wait('the paint shop to close', lambda: page.widget('PaintPanel/Close') is None)
    page.click('GaragePanel/Go')
    level = page.wait('a level to press in the level list', lambda: page.js(
        "for (const el of document.querySelectorAll('#panels .w')) if (el.dataset.kind === 'button' && "
        "/LevelPanel\\/(.*\\/)?\\d+$/.test(el.dataset.path) && !el.classList.contains('off')) return el.dataset.path;"
        "return null;"), timeout=20)
    w.judge('level list')
    page.click(level)
    page.wait('the gameplay scene', lambda: page.state()['scene'] == 'Gameplay', timeout=40)
    page.wait('the HUD', lambda: page.widget('HUD/Pause'), timeout=30)
    w.judge('level', cards=False)
    # Paused at once, before the autopilot can finish the level.
    page.click('HUD/Pause')
    page.wait_widget('Pause/Resume')
    w.judge('pause')
    page.click('Pause/Resume')
    page.wait('the pause panel to close', lambda: page.widget('Pause/Resume') is None)
    if page.touch:
        upright(page, w)
    page.wait_widget('Complete/Home', timeout=120)
    w.judge('complete')
    return w


def run(binary, width, height, mobile, shots):
    from browser import Browser
    data = tempfile.mkdtemp(prefix='tq-screens-')
    server = browser = None
    try:
        server = Server(binary, data, '--autopilot', '--seed', '7')
        browser = Browser(width, height, mobile=mobile)
        page = Page(browser.driver, touch=mobile)
        browser.driver.get(server.address)
        w = walk(page, f'{width}x{height}', shots)
        return w
    except Failure:
        keep_the_page(browser, shots)
        raise
    finally:
        close_all(browser, server, data)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    if selenium_missing():
        return SKIP
    shots = shots_folder()
    started = time.time()
    sizes = [(844, 390, True), (1280, 720, False)]
    only = os.environ.get('TQ_SCREENS_SIZE')  # "844x390" walks one size only, while working on it
    sizes = [s for s in sizes if not only or only == f'{s[0]}x{s[1]}']
    # The two sizes walk at once, each with a game and a browser of its own.
    import threading
    results, failures = {}, []

    def one(width, height, mobile):
        try:
            results[(width, height)] = run(sys.argv[1], width, height, mobile, shots)
        except Failure as e:
            failures.append(f'{width}x{height}: {e}')
        except Exception as e:  # noqa: BLE001 - a broken driver is a failure of this walk, said as one
            failures.append(f'{width}x{height}: {type(e).__name__}: {str(e)[:300]}')

    threads = [threading.Thread(target=one, args=s) for s in sizes]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    total = 0
    for width, height, mobile in sizes:
        if (width, height) in results:
            step(f'{width}x{height}{" touch" if mobile else ""}')
            print(results[(width, height)].table(), flush=True)
            total += results[(width, height)].faults()
    for f in failures:
        print(f'FAIL screens: {f}')
    print(f'screens: {total} faults, {time.time() - started:.0f} s')
    return 1 if total or failures else 0


if __name__ == '__main__':
    sys.exit(main())
