#!/usr/bin/python3
"""The static site of the WebAssembly build (build-web/site, made by scripts/web-build.sh) played
in headless Chromium from a plain static file server on loopback: no game server, the game runs in
the page's worker. On a landscape phone (844x390, touch): the splash gives way to the menu, whose buttons
answer a tap, and the page never opened a WebSocket.

    static_site_test.py SITE_DIR

Screenshots go to $TQ_BROWSER_SHOTS when it is set. Exit 0 when everything held, 77 (a skip) when
there is no site or no Chromium, 1 otherwise.
"""
import functools
import http.server
import os
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from browser_test import selenium_missing, shots_folder, SKIP, Failure, Page, check, keep_the_page, step, to_menu  # noqa: E402


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, '.wasm': 'application/wasm',
                      '.js': 'text/javascript', '.data': 'application/octet-stream'}

    def log_message(self, *args):
        pass


def serve(site):
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(QuietHandler, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def test_site(site, shots):
    server = serve(site)
    url = f'http://127.0.0.1:{server.server_address[1]}/'
    step(f'the site served statically at {url}')
    from browser import Browser
    browser = None
    try:
        browser = Browser(844, 390, mobile=True)
        page = Page(browser.driver, touch=True)
        # Every WebSocket the page would open is counted: a static site has no server to talk to.
        browser.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': (
            'window.__sockets = 0; const Real = window.WebSocket; window.WebSocket = function (...a) {'
            ' window.__sockets++; return new Real(...a); };')})
        started = time.time()
        browser.driver.get(url)
        page.wait('the player role from the game in the worker',
                  lambda: page.state() and page.state()['role'] == 'player', timeout=40, close_ads=False)
        step(f'the game in the page said hello after {time.time() - started:.1f} s')
        to_menu(page)
        step(f'the menu after {time.time() - started:.1f} s')
        seen = page.state()['seen']
        check('Splash' in seen and seen.index('Splash') < seen.index('Menu'), f'the splash came before the menu: {seen}')
        if shots:
            page.screenshot('static-site-menu', shots)

        step('a tap on the menu reaches the game: Modes opens the mode panel')
        page.click('MainPanel/Modes')
        page.wait_widget('ModePanel/Mode0')
        if shots:
            page.screenshot('static-site-modes', shots)
        check(page.js('return window.__sockets') == 0, 'the static site opened no WebSocket')
    except Failure:
        keep_the_page(browser, shots)
        raise
    finally:
        if browser:
            for line in browser.console()[-20:]:
                print('console:', line.get('message'))
            browser.close()
        server.shutdown()


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    site = sys.argv[1]
    if not os.path.isfile(os.path.join(site, 'torquelle_page.wasm')):
        print(f'skipped: no static site in {site} (scripts/web-build.sh makes it)')
        return SKIP
    if selenium_missing():
        return SKIP
    shots = shots_folder()
    try:
        test_site(site, shots)
    except Failure as e:
        print(f'FAIL web.site: {e}')
        return 1
    print('web.site: passed')
    return 0


if __name__ == '__main__':
    sys.exit(main())
