"""Headless Chromium through chromedriver, for the browser tests and the page's frame-rate bench.

Chromium is found as $TQ_CHROMIUM, else `chromium` or `chromium-browser` on PATH, else
/usr/bin/chromium; chromedriver as $TQ_CHROMEDRIVER, else on PATH, else /usr/bin/chromedriver.
WebGL runs on SwiftShader, Chromium's software renderer, so no GPU is needed.
"""
import os
import shutil
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


def find_program(env, names, fallback):
    if os.environ.get(env):
        return os.environ[env]
    for name in names:
        found = shutil.which(name)
        if found:
            return found
    return fallback if os.path.exists(fallback) else None


def chromium_flags(width, height, profile):
    flags = [
        '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', '--disable-default-apps', '--mute-audio',
        '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
        '--ignore-gpu-blocklist', '--disable-dev-shm-usage', '--autoplay-policy=no-user-gesture-required',
        f'--window-size={width},{height}', f'--user-data-dir={profile}',
    ]
    if os.geteuid() == 0:
        flags.append('--no-sandbox')  # Chromium's sandbox cannot start as root
    return flags


class Browser:
    """One headless Chromium with a fresh profile, ended and cleaned up by close()."""

    def __init__(self, width=1280, height=720, mobile=False):
        chromium = find_program('TQ_CHROMIUM', ['chromium', 'chromium-browser'], '/usr/bin/chromium')
        driver = find_program('TQ_CHROMEDRIVER', ['chromedriver'], '/usr/bin/chromedriver')
        if not chromium or not driver:
            raise RuntimeError('chromium and chromedriver are needed (Debian: chromium chromium-driver)')
        self.profile = tempfile.mkdtemp(prefix='tq-chromium-')
        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        for flag in chromium_flags(width, height, self.profile):
            options.add_argument(flag)
        if mobile:
            options.add_experimental_option('mobileEmulation', {
                'deviceMetrics': {'width': width, 'height': height, 'pixelRatio': 1.0, 'touch': True},
                'userAgent': 'Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) '
                             'Chrome/120.0 Mobile Safari/537.36'})
        options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
        self.driver = webdriver.Chrome(service=Service(driver), options=options)
        if not mobile:
            # The window's outer size includes no frame when headless; set the viewport exactly.
            self.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
                'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': False})

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)

    def console(self):
        try:
            return self.driver.get_log('browser')
        except Exception:  # noqa: BLE001 - a driver without logs has nothing to show
            return []
