// SPDX-License-Identifier: MIT
//
// The page's code, read after its markup: the controls draw the first
// step; Run and the course site wait for it.
import './controls.js';
import './run.js';
import './scorm.js';
