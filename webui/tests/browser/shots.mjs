// Screenshots of what a person sees, for looking at overlap and cut-off. Taken only when
// TESSEL_SCREENSHOT_DIR names a folder, so the test runs stay quick.
import fs from 'node:fs';
import path from 'node:path';

export const shotDir = process.env.TESSEL_SCREENSHOT_DIR || '';

export async function screenshot(page, name, options = {}) {
    if (!shotDir) return null;
    fs.mkdirSync(shotDir, { recursive: true });
    const file = path.join(shotDir, `${name}.png`);
    await page.screenshot({ path: file, ...options });
    return file;
}
