// Where the browser tests leave their screenshots for a person to look at.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export const shotDir = process.env.TESSEL_SCREENSHOT_DIR || path.join(os.tmpdir(), 'corvane-screenshots');

export async function screenshot(page, name, options = {}) {
    fs.mkdirSync(shotDir, { recursive: true });
    const file = path.join(shotDir, `${name}.png`);
    await page.screenshot({ path: file, ...options });
    return file;
}
