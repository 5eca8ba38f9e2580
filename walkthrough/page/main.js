// SPDX-License-Identifier: MIT
//
// The page's code, read after its markup. Each view subscribes to the
// state as it is read, in this order, before navigation places the first
// step: the page's own words first, then the step and what follows it;
// Run and the course site wait for it.
import './language.js';
import './step.js';
import './machine.js';
import './questions.js';
import './simulate.js';
import './origin.js';
import './print.js';
import './navigation.js';
import './run.js';
import './scorm.js';
