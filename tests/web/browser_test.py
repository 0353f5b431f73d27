#!/usr/bin/python3
"""The game played in a real browser: headless Chromium against `torquelle serve`.

    browser_test.py TORQUELLE play   # the page on loopback, by mouse: menu, a level, ads, mini-games
    browser_test.py TORQUELLE host   # through --host on this machine's own address, by touch

Each check says what it expected and what the page showed. Screenshots go to $TQ_BROWSER_SHOTS
when it is set (the README's pictures come from there). Exit 0 when everything held, 77 (a skip)
when the machine cannot run the test (no Chromium, no non-loopback address), 1 otherwise.
"""
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

SKIP = 77
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def step(text):
    print(f'-- {text}', flush=True)


class Server:
    """`torquelle serve` on a free port, on a data directory of its own."""

    def __init__(self, binary, data_dir, *extra, port=0):
        self.data_dir = data_dir
        self.log = open(os.path.join(data_dir, 'serve.log'), 'a+')
        self.proc = subprocess.Popen([binary, 'serve', '--port', str(port), '--data-dir', data_dir, *extra],
                                     stdout=subprocess.PIPE, stderr=self.log, text=True)
        self.address = None
        found = []

        def read():
            line = self.proc.stdout.readline()
            found.append(line)
            for rest in self.proc.stdout:  # drain, so the server never blocks on a full pipe
                pass

        threading.Thread(target=read, daemon=True).start()
        deadline = time.time() + 30
        while not found and time.time() < deadline and self.proc.poll() is None:
            time.sleep(0.05)
        line = found[0].strip() if found else ''
        check(line.startswith('serving http://'), f'serve printed "serving http://HOST:PORT/", got {line!r}; '
              f'log: {self.log_text()}')
        self.address = line[len('serving '):]
        m = re.match(r'http://([^/:]+):(\d+)/', self.address)
        self.host, self.port = m.group(1), int(m.group(2))
        m = re.search(r'token=([^&\s]+)', self.address)
        self.token = m.group(1) if m else None

    def log_text(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read()[-3000:]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        return self.proc.returncode


def raw_http(host, port, request):
    """Sends a request as written and returns the status line's code."""
    with socket.create_connection((host, port), timeout=5) as s:
        s.sendall(request.encode())
        data = b''
        while b'\r\n' not in data:
            chunk = s.recv(4096)
            if not chunk:
                break
            data += chunk
    first = data.split(b'\r\n', 1)[0].decode(errors='replace')
    m = re.match(r'HTTP/1\.[01] (\d{3})', first)
    return int(m.group(1)) if m else None


def websocket_status(host, port, origin, query=''):
    return raw_http(host, port, f'GET /ws{query} HTTP/1.1\r\nHost: {host}:{port}\r\nUpgrade: websocket\r\n'
                    'Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n'
                    f'Sec-WebSocket-Version: 13\r\nOrigin: {origin}\r\n\r\n')


def stored(binary, data_dir, key):
    out = subprocess.run([binary, 'prefs', 'get', key, '--data-dir', data_dir], capture_output=True, text=True)
    return out.stdout.strip() if out.returncode == 0 else None


def number(text):
    m = re.search(r'-?[\d,]+', text or '')
    return int(m.group(0).replace(',', '')) if m else None


class Page:
    """One page of the game in the browser, read and driven as a player would."""

    def __init__(self, driver, touch=False):
        self.driver = driver
        self.touch = touch
        self.ads_seen = []

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def state(self):
        return self.js('const t = window.torquelle; return t ? {scene: t.view && t.view.scene, role: t.role,'
                       ' state: t.state, seen: t.scenesSeen, fps: t.fps} : null;')

    # Widgets by the end of their path ("MainPanel/Play" matches "Canvas/MainPanel/Play").
    def widgets(self, suffix):
        return self.js("""
            const suffix = arguments[0];
            const out = [];
            for (const el of document.querySelectorAll('#panels .w')) {
              const p = el.dataset.path;
              if (p === suffix || p.endsWith('/' + suffix)) {
                const r = el.getBoundingClientRect();
                out.push({path: p, kind: el.dataset.kind, text: el.textContent, off: el.classList.contains('off'),
                          x: r.left + r.width / 2, y: r.top + r.height / 2, w: r.width, h: r.height,
                          id: el.dataset.id});
              }
            }
            return out;""", suffix)

    def widget(self, suffix):
        found = self.widgets(suffix)
        return found[0] if found else None

    def texts_under(self, prefix):
        return self.js("""
            const prefix = arguments[0];
            return Array.from(document.querySelectorAll('#panels .w')).filter((el) => {
              const p = el.dataset.path; return p === prefix || p.endsWith('/' + prefix) || p.includes('/' + prefix + '/')
                || p.startsWith(prefix + '/'); }).map((el) => el.textContent).filter((t) => t.trim() !== '');""", prefix)

    def label_of(self, suffix):
        return ' '.join(self.texts_under(suffix))

    def wait(self, what, condition, timeout=20.0, close_ads=True):
        deadline = time.time() + timeout
        while True:
            if close_ads:
                self.close_ad_if_shown()
            value = condition()
            if value:
                return value
            if time.time() > deadline:
                raise Failure(f'waited {timeout:.0f} s for {what}; the page shows {self.state()}')
            time.sleep(0.1)

    def wait_widget(self, suffix, timeout=20.0):
        return self.wait(f'"{suffix}" on the page', lambda: self.widget(suffix), timeout)

    def settle(self, what, timeout=20.0):
        """Waits until the game has applied every message this page has sent so far and the page
        shows the frame that applied the last of them: what a tap or a key did is then on the page."""
        sent = self.js('return window.torquelle.inputs().sent')
        self.wait(f'the game to apply {what}', lambda: self.js(
            'const t = window.torquelle, i = t.inputs(); return i.applied >= arguments[0] && t.drawnFrame >= i.appliedFrame;',
            sent), timeout, close_ads=False)

    def frames_drawn(self, count, timeout=20.0):
        """Waits until the page has drawn `count` more of the game's frames. A frame that changes
        nothing on the screen sends nothing, so while waiting the page sends its size again, which
        the game acknowledges with the frame that applied it."""
        start = self.js('return window.torquelle.drawnFrame')

        def passed():
            if self.js('return window.torquelle.drawnFrame') >= start + count:
                return True
            self.js('window.torquelle.ping()')
            return False
        self.wait(f'{count} more frames on the page', passed, timeout, close_ads=False)

    def press_key(self, key):
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.driver).send_keys(key).perform()
        self.settle(f'the key {key!r}')

    def tap_at(self, x, y):
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        from selenium.webdriver.common.actions.pointer_input import PointerInput
        from selenium.webdriver.common.actions import interaction
        kind = interaction.POINTER_TOUCH if self.touch else interaction.POINTER_MOUSE
        actions = ActionBuilder(self.driver, mouse=PointerInput(kind, 'finger' if self.touch else 'mouse'))
        actions.pointer_action.move_to_location(int(x), int(y))
        actions.pointer_action.pointer_down()
        actions.pointer_action.pause(0.05)
        actions.pointer_action.pointer_up()
        actions.perform()

    def click(self, suffix, timeout=20.0):
        w = self.wait(f'"{suffix}" to be pressable', lambda: next(
            (x for x in self.widgets(suffix) if not x['off'] and x['w'] > 0), None), timeout)
        self.tap_at(w['x'], w['y'])
        return w

    def ad_shown(self):
        return self.js("""
            const ad = document.getElementById('ad');
            return ad.hidden ? null : {kind: document.getElementById('ad-kind').textContent,
              countdown: document.getElementById('ad-countdown').textContent};""")

    def close_ad_if_shown(self):
        ad = self.ad_shown()
        if not ad:
            return
        self.ads_seen.append(ad)
        self.driver.find_element('id', 'ad-close').click()
        deadline = time.time() + 5
        while self.ad_shown() and time.time() < deadline:
            time.sleep(0.05)
        check(not self.ad_shown(), f'the ad close button closes the full-screen ad {ad}')

    def screenshot(self, name, shots):
        png = self.driver.get_screenshot_as_png()
        if shots:  # a half-size copy, small enough for the README
            import base64
            size = self.js('return [window.innerWidth, window.innerHeight]')
            shot = self.driver.execute_cdp_cmd('Page.captureScreenshot', {
                'format': 'png', 'clip': {'x': 0, 'y': 0, 'width': size[0], 'height': size[1], 'scale': 0.5}})
            with open(os.path.join(shots, f'{name}.png'), 'wb') as f:
                f.write(base64.b64decode(shot['data']))
        return decode_png(png)


def decode_png(data):
    """A PNG of 8-bit RGB(A) pixels as (width, height, rows of (r, g, b)), with the standard library."""
    import struct
    import zlib
    check(data[:8] == b'\x89PNG\r\n\x1a\n', 'a screenshot is a PNG')
    pos, idat, width = 8, b'', 0
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', body[:10])
            check(depth == 8 and colour in (2, 6), f'a screenshot in 8-bit RGB or RGBA (depth {depth}, type {colour})')
            channels = 3 if colour == 2 else 4
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    pixel = lambda x, y: tuple(rows[y][x * channels:x * channels + 3])  # noqa: E731
    return width, height, pixel


def distinct_colours(image, step=16):
    width, height, pixel = image
    return len({tuple(v // 32 for v in pixel(x, y)) for x in range(0, width, step) for y in range(0, height, step)})


def near(image, x, y, want, tolerance=60, radius=3):
    """Whether a pixel within `radius` of (x, y) is within `tolerance` of the colour `want`."""
    width, height, pixel = image
    for dx in range(-radius, radius + 1):
        for dy in range(-radius, radius + 1):
            px, py = int(x) + dx, int(y) + dy
            if 0 <= px < width and 0 <= py < height and max(abs(a - b) for a, b in zip(pixel(px, py), want)) <= tolerance:
                return True
    return False


MENU_BUTTONS = [('Play', 'Play'), ('Modes', 'Modes'), ('Garage', 'Garage'), ('Settings', 'Settings'),
                ('DailyReward', 'Daily Reward'), ('FreeCoins', 'Free Coins'), ('Store', 'Store'),
                ('MiniGames', 'Mini Games'), ('LuckyWheel', 'Lucky Wheel'), ('Exit', 'Exit')]

# Each mini-game as a player plays it once: open, press its controls in turn until the reward shows,
# claim, leave.
MINI_GAMES = [
    ('PrizeWheel', ['Canvas/Spin'], 'Canvas/Back'),
    ('SlotMachine', ['Canvas/Pull'], 'Canvas/Back'),
    ('TreasureHunt', [f'Box{i}' for i in range(1, 10)], 'Canvas/Close'),
    ('KnifeHit', ['Canvas/Throw'], 'Canvas/Close'),
    ('CoinDrop', ['Canvas/Drop'], 'Canvas/Close'),
    ('ClawMachine', ['Canvas/Pull'], 'Canvas/Close'),
]

GATE_GREEN = (0x3d, 0xff, 0x6a)  # the page's colour of the next gate (web/js/world.js)


def to_menu(page):
    page.wait('the menu after the splash', lambda: page.state()['scene'] == 'Menu' and page.widget('MainPanel/Play'),
              timeout=40)


def drive_a_level(page, shots, through_modes=True):
    """From the main menu to a level: through the mode panel (Modes, the checkpoint race) or straight
    to the garage with the stored mode (Play), then the garage's Next and the first open level."""
    if through_modes:
        page.click('MainPanel/Modes')
        page.wait_widget('ModePanel/Mode0')
        page.click('ModePanel/Mode0')
    else:
        page.click('MainPanel/Play')
    page.wait_widget('GaragePanel/Go', timeout=30)
    if shots:
        page.frames_drawn(36)  # the garage's camera settles on the car
        page.screenshot('garage', shots)
    page.click('GaragePanel/Go')
    level = page.wait('a level to press in the level list', lambda: page.js(
        "for (const el of document.querySelectorAll('#panels .w')) if (el.dataset.kind === 'button' && "
        "/LevelPanel\\/(.*\\/)?\\d+$/.test(el.dataset.path) && !el.classList.contains('off')) return el.dataset.path;"
        "return null;"), timeout=20)
    page.click(level)
    page.wait('the gameplay scene', lambda: page.state()['scene'] == 'Gameplay', timeout=40)


def profile_total(page):
    """The sum of the amounts a mini-game shows outside its popup (its totals on the profile bar and
    its cost, which a claim leaves as it is)."""
    texts = page.js("return Array.from(document.querySelectorAll('#panels .w.text')).filter((el) => "
                    "el.dataset.name === 'Amount' && !el.dataset.path.startsWith('Popup')).map((el) => el.textContent);")
    return sum(number(t) or 0 for t in texts)


def gate_counter(page):
    """The HUD's "passed / total" text."""
    for t in page.texts_under('HUD'):
        m = re.fullmatch(r'\s*(\d+)\s*/\s*(\d+)\s*', t)
        if m:
            return int(m.group(1)), int(m.group(2))
    return None


def keep_the_page(browser, shots):
    """On a failure: a screenshot of the page as it was, and where it is."""
    if browser:
        where = os.path.join(shots or tempfile.gettempdir(), f'browser-failure-{os.getpid()}.png')
        browser.driver.save_screenshot(where)
        print(f'the page at the failure: {where}')


def close_all(browser, server, data):
    """Ends the browser and the server, with the tail of what each said, and removes the data."""
    if browser:
        for line in browser.console()[-20:]:
            print('console:', line.get('message'))
        browser.close()
    if server:
        server.stop()
        print('serve log (tail):', server.log_text()[-1500:])
    shutil.rmtree(data, ignore_errors=True)


def test_play(binary, shots):
    from browser import Browser
    data = tempfile.mkdtemp(prefix='tq-browser-')
    server = browser = None
    try:
        server = Server(binary, data, '--autopilot', '--seed', '7')
        step(f'serving at {server.address}')

        step('the server refuses a cross-origin WebSocket, paths out of the page folder and requests without its token')
        own = f'http://{server.host}:{server.port}'
        check(server.token, f'the address carries a token on loopback too: {server.address}')
        token = f'?token={server.token}'
        check(websocket_status(server.host, server.port, 'http://evil.example', token) == 403,
              'a WebSocket from another origin gets 403')
        check(websocket_status(server.host, server.port, own) == 403, 'a WebSocket without the token gets 403')
        for path in ['/../CMakeLists.txt', '/js/../../README.md', '/%2e%2e/CMakeLists.txt']:
            got = raw_http(server.host, server.port, f'GET {path}{token} HTTP/1.1\r\nHost: {server.host}:{server.port}\r\n\r\n')
            check(got == 404, f'GET {path} gets 404, got {got}')
        check(raw_http(server.host, server.port, f'GET /vendor/three.min.js HTTP/1.1\r\nHost: {server.host}:{server.port}\r\n\r\n')
              == 403, 'three.js without the token gets 403')
        check(raw_http(server.host, server.port, f'GET /vendor/three.min.js{token} HTTP/1.1\r\nHost: {server.host}:{server.port}\r\n\r\n')
              == 200, 'three.js is served from the page folder')

        browser = Browser(1280, 720)
        page = Page(browser.driver)
        browser.driver.get(server.address)
        page.wait('the player role', lambda: page.state() and page.state()['role'] == 'player', close_ads=False)
        check(page.js("return document.getElementById('status-role').textContent") == 'player',
              'the status corner says "player"')
        check(websocket_status(server.host, server.port, own, token) == 101, 'a WebSocket from the page\'s own origin opens')

        step('the splash gives way to the menu, whose buttons show their labels')
        to_menu(page)
        seen = page.state()['seen']
        check('Splash' in seen and seen.index('Splash') < seen.index('Menu'), f'the splash came before the menu: {seen}')
        for name, label in MENU_BUTTONS:
            w = page.widget(f'MainPanel/{name}')
            check(w is not None and w['kind'] == 'button', f'the menu has a {name} button: {w}')
            check(label in page.label_of(f'MainPanel/{name}'), f'the {name} button reads "{label}": '
                  f'{page.label_of("MainPanel/" + name)!r}')

        step('a second page is told it watches')
        first = browser.driver.current_window_handle
        browser.driver.switch_to.new_window('tab')
        watcher = Page(browser.driver)
        browser.driver.get(server.address)
        watcher.wait('the watcher role', lambda: watcher.state() and watcher.state()['role'] == 'watcher', close_ads=False)
        check(watcher.js("return document.getElementById('status-role').textContent") == 'watching',
              'the second page\'s status corner says "watching"')
        check('watches' in watcher.js("return document.getElementById('message').textContent"),
              'the second page says it watches')
        browser.driver.close()
        browser.driver.switch_to.window(first)

        step('a panel covers the button beneath it')
        modes = page.widget('MainPanel/Modes')
        page.click('MainPanel/DailyReward')
        page.wait_widget('DailyReward/Back')
        page.tap_at(modes['x'], modes['y'])
        page.settle('the click on Modes')
        check(page.widget('ModePanel/Mode0') is None, 'a click on Modes under the daily reward panel opens nothing')
        page.click('DailyReward/Back')
        page.wait('the daily reward panel to close', lambda: page.widget('DailyReward/Back') is None)

        step('Esc takes the top panel\'s own way back, and on the bare menu does nothing')
        from selenium.webdriver.common.keys import Keys

        def shown():
            return {name: page.widget(path) is not None for name, path in
                    [('menu', 'MainPanel/Play'), ('daily reward', 'DailyReward/Back'), ('store', 'StorePanel/Close'),
                     ('prompt', 'Prompt/Close')]}
        bare = {'menu': True, 'daily reward': False, 'store': False, 'prompt': False}
        page.settle('the daily reward panel\'s Back')
        check(shown() == bare, f'the bare menu: {shown()}')
        page.press_key(Keys.ESCAPE)
        check(shown() == bare, f'Esc on the bare menu does nothing: {shown()}')
        for button, panel in [('DailyReward', 'daily reward'), ('Store', 'store'), ('FreeCoins', 'prompt')]:
            page.click(f'MainPanel/{button}')
            page.wait(f'the {panel} to open', lambda: shown()[panel])
            page.press_key(Keys.ESCAPE)
            check(shown() == bare, f'Esc on the {panel} closes it and opens nothing: {shown()}')

        step('the menu walks through the mode panel, garage and level list to a level')
        drive_a_level(page, shots)

        step('the autopilot drives through the first gate')
        counter = page.wait('the gate counter', lambda: gate_counter(page), timeout=20)
        check(counter[0] == 0, f'the gate counter starts at 0: {counter}')
        view_gate = page.wait('the next gate in the world', lambda: page.js(
            "const o = window.torquelle.view.objects; for (const id in o) if (o[id].role === 'gate-next' || "
            "(!o[id].role && o[id].tag === 'CheckPoint' && o[id].glyph === '#')) return {id, size: o[id].size};"
            "return null;"))
        # The car drives off after the 3-2-1 countdown; the camera brings the gate into the picture.
        def gate_in_view():
            p = page.js('return window.torquelle.whereDrawn(arguments[0], [0, Math.max(arguments[1][1], 1) / 2, 0]);',
                        view_gate['id'], view_gate['size'])
            return p if p and 40 <= p['x'] <= 1240 and 60 <= p['y'] <= 660 else None
        page.wait('the next gate in the picture', gate_in_view, timeout=20)
        page.frames_drawn(2)
        bar = gate_in_view()
        image = page.screenshot('level', shots)
        check(distinct_colours(image) >= 8, 'the level screenshot is not blank')
        check(bar is not None and near(image, bar['x'], bar['y'], GATE_GREEN),
              f'the next gate is drawn green where it stands ({bar})')
        # Left-handed to right-handed once, the right way round: driving along the engine's +z
        # towards the first gate, the water at +x lies to the right of the gate on the screen.
        water = page.js("const o = window.torquelle.view.objects; for (const id in o) if (o[id].role === 'fail-water' "
                        "&& o[id].pos[0] > 0) return window.torquelle.whereDrawn(id, [0, 0, 0]); return null;")
        check(water is not None and water['x'] > bar['x'], f'the water at +x is drawn right of the gate: {water} {bar}')
        passed = page.wait('the gate counter to go up', lambda: (gate_counter(page) or (0, 0))[0] >= 1 and
                           gate_counter(page), timeout=40)
        step(f'gate counter {passed[0]} / {passed[1]}')

        step('the complete panel shows and pays')
        page.wait_widget('Complete/Home', timeout=90)
        total = number(page.label_of('Complete/Total'))
        check(total is not None and total > 0, f'the complete panel shows a total paid: {page.label_of("Complete/Total")!r}')
        page.click('Complete/Home')
        to_menu(page)
        coins_on_page = page.wait('the coins on the top bar', lambda: number(page.label_of('TopBar/Coins')))
        check(coins_on_page >= total, f'the coins on the page ({coins_on_page}) hold the level\'s pay ({total})')

        step('each mini-game opens from the menu, plays once to a paid claim and closes')
        page.click('MainPanel/MiniGames')
        page.wait_widget('MiniGamesPanel/PrizeWheel')
        for name, controls, leave in MINI_GAMES:
            page.click(f'MiniGamesPanel/{name}')
            page.wait(f'{name} to open', lambda: page.widget(controls[0]) is not None, timeout=15)
            page.frames_drawn(48)  # the game's own opening moments (its pieces placed, the reward table drawn)
            if name == 'PrizeWheel':
                image = page.screenshot('minigame', shots)
                check(distinct_colours(image) >= 6, 'the mini-game screenshot is not blank')
                shapes = page.js("""
                    const o = window.torquelle.view.objects, out = [];
                    for (const id in o) if (o[id].is2d && ['polygon2d', 'circle2d', 'box2d'].includes(o[id].shape)) {
                      const d = window.torquelle.drawnShape(id);
                      if (d) out.push(Object.assign({name: o[id].name}, d));
                    }
                    return out;""")
                check(len(shapes) >= 4, f'the mini-game has 2D shapes to draw: {shapes}')
                shown = [d for d in shapes if near(image, d['x'], d['y'], d['colour'], 40, 2)]
                check(len(shown) * 2 >= len(shapes), f'the 2D shapes are drawn in their colours where they stand: '
                      f'{len(shown)} of {len(shapes)} ({[d for d in shapes if d not in shown][:3]})')
            index, deadline = 0, time.time() + 60
            while page.widget('Popup/Claim') is None:
                check(time.time() < deadline, f'{name} showed its reward within 60 s')
                for _ in controls:
                    w = next((x for x in page.widgets(controls[index]) if not x['off']), None)
                    index = (index + 1) % len(controls)
                    if w:
                        page.tap_at(w['x'], w['y'])
                        break
                end = time.time() + 1.5
                while page.widget('Popup/Claim') is None and time.time() < end:
                    time.sleep(0.1)
            # The popup names the reward's amount (the claw's lists the prizes grabbed instead).
            amount = number(page.label_of('Popup/Amount'))
            check(name == 'ClawMachine' or (amount and amount > 0),
                  f'{name} offers a reward: {page.label_of("Popup/Amount")!r}')
            held = profile_total(page)
            page.click('Popup/Claim')
            page.wait('the popup to close', lambda: page.widget('Popup/Claim') is None, timeout=5)
            # The claim counts up on the profile bar; the treasure hunt's opened boxes show theirs in
            # the totals at once, and the claw's prizes may be of a kind its bar leaves out.
            if name not in ('TreasureHunt', 'ClawMachine'):
                page.wait(f'{name}\'s profile bar to count the claim up from {held}',
                          lambda: profile_total(page) > held, timeout=8)
            page.click(leave)
            page.wait(f'{name} to close back to the mini-games panel',
                      lambda: page.widget('MiniGamesPanel/PrizeWheel') and page.widget(controls[0]) is None, timeout=15)
            step(f'{name}: claimed {amount}')
        page.click('MiniGamesPanel/Back')
        page.wait_widget('MainPanel/Play')

        step('a full-screen ad shows its countdown and closes')
        check(page.ads_seen, 'a full-screen ad showed on the way (mode choice, level result) and closed')
        first_ad = page.ads_seen[0]
        check(first_ad['kind'].strip() != '' and number(first_ad['countdown']) is not None,
              f'the ad showed its kind and a countdown: {first_ad}')

        status = server.stop()
        check(status in (0, 128 + signal.SIGTERM), f'serve ends on SIGTERM with the save flushed, status {status}')
        step('the page says when the server has gone, and reconnects when it is back')
        page.wait('the page to say it is disconnected', lambda: page.js(
            "return document.getElementById('status-role').textContent === 'disconnected' && "
            "!document.getElementById('message').hidden && document.getElementById('message').textContent;"),
            close_ads=False, timeout=10)
        server = Server(binary, data, '--seed', '7', port=server.port)
        page.wait('the page to reconnect to the server back on its port', lambda: page.state()['role'] == 'player'
                  and page.state()['state'] == 'open' and page.js("return document.getElementById('message').hidden"),
                  close_ads=False, timeout=15)
        browser.close()
        browser = None
        server.stop()
        saved = stored(binary, data, 'Coins')
        check(saved is not None and number(saved) == coins_on_page,
              f'the coins in the save ({saved}) are the coins on the page ({coins_on_page})')
        for key in ['totalGold']:
            value = stored(binary, data, key)
            check(value is not None, f'the mini-games stored their totals ({key} = {value})')
        print('browser.play: passed')
    except Failure:
        keep_the_page(browser, shots)
        raise
    finally:
        close_all(browser, server, data)


def own_address():
    """This machine's first non-loopback IPv4 address, or None."""
    try:
        out = subprocess.run(['hostname', '-I'], capture_output=True, text=True, timeout=5).stdout.split()
    except (OSError, subprocess.SubprocessError):
        out = []
    for a in out:
        if re.fullmatch(r'\d+\.\d+\.\d+\.\d+', a) and not a.startswith('127.'):
            return a
    try:  # the address a socket would leave from (no packet is sent)
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.connect(('192.0.2.1', 9))
            a = s.getsockname()[0]
            return a if not a.startswith('127.') else None
    except OSError:
        return None


def test_host(binary, shots):
    from browser import Browser
    address = own_address()
    if not address:
        print('browser.host: skipped: this machine has no non-loopback IPv4 address')
        return SKIP
    data = tempfile.mkdtemp(prefix='tq-browser-host-')
    server = browser = None
    try:
        server = Server(binary, data, '--host', address, '--seed', '7')
        step(f'serving at {server.address}')
        check(server.host == address and server.token, f'the address names {address} and carries a token')
        bare = f'http://{server.host}:{server.port}/'
        check(raw_http(server.host, server.port, f'GET / HTTP/1.1\r\nHost: {server.host}:{server.port}\r\n\r\n') == 403,
              'the page without the token gets 403')
        check(websocket_status(server.host, server.port, bare.rstrip('/')) == 403,
              'the WebSocket without the token gets 403')

        browser = Browser(844, 390, mobile=True)
        page = Page(browser.driver, touch=True)
        browser.driver.get(server.address)
        page.wait('the player role', lambda: page.state() and page.state()['role'] == 'player', close_ads=False)
        check(page.js('return navigator.maxTouchPoints') > 0, 'the page runs on an emulated touch screen')
        to_menu(page)
        step('tapping through to a level')
        drive_a_level(page, None, through_modes=False)
        page.wait('the on-screen controls', lambda: page.js("return !document.getElementById('touch').hidden"), timeout=20)
        pedal = page.js("const r = document.getElementById('throttle').getBoundingClientRect();"
                        "return {x: r.left + r.width / 2, y: r.top + r.height / 2};")
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        from selenium.webdriver.common.actions.pointer_input import PointerInput
        from selenium.webdriver.common.actions import interaction
        actions = ActionBuilder(browser.driver, mouse=PointerInput(interaction.POINTER_TOUCH, 'finger'))
        actions.pointer_action.move_to_location(int(pedal['x']), int(pedal['y']))
        actions.pointer_action.pointer_down()
        actions.perform()
        # Held from before the 3-2-1 countdown ends: the car moves once it is off.
        speed = page.wait('the car to move while the pedal is held', lambda: page.js(
            'const h = window.torquelle.view.facts.hud; return h && h.speed > 3 ? h.speed : 0;'), timeout=30)
        actions = ActionBuilder(browser.driver, mouse=PointerInput(interaction.POINTER_TOUCH, 'finger'))
        actions.pointer_action.pointer_up()
        actions.perform()
        check(speed and speed > 3, f'the throttle pedal drives the car: {speed} km/h')
        step(f'the throttle pedal drove the car to {speed:.0f} km/h')
        print('browser.host: passed')
    except Failure:
        keep_the_page(browser, shots)
        raise
    finally:
        close_all(browser, server, data)
    return 0


def selenium_missing():
    """True (having said so) when python3-selenium is missing: the test is then skipped."""
    try:
        import selenium  # noqa: F401
    except ImportError:
        print('skipped: python3-selenium is not installed')
        return True
    return False


def shots_folder():
    """The folder for screenshots ($TQ_BROWSER_SHOTS, made when missing), or None."""
    shots = os.environ.get('TQ_BROWSER_SHOTS')
    if shots:
        os.makedirs(shots, exist_ok=True)
    return shots


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in ('play', 'host'):
        print(__doc__)
        return 2
    binary, mode = sys.argv[1], sys.argv[2]
    if selenium_missing():
        return SKIP
    help_text = subprocess.run([binary, 'serve', '--help'], capture_output=True, text=True)
    if help_text.returncode != 0:
        print(f'skipped: this torquelle has no serve command ({help_text.stderr.strip()[:200]})')
        return SKIP
    shots = shots_folder()
    started = time.time()
    try:
        status = test_play(binary, shots) if mode == 'play' else test_host(binary, shots)
    except Failure as e:
        print(f'FAIL browser.{mode}: {e}')
        return 1
    print(f'browser.{mode}: {time.time() - started:.0f} s')
    return status or 0


if __name__ == '__main__':
    sys.exit(main())
