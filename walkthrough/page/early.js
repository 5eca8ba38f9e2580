// SPDX-License-Identifier: MIT
//
// Read right after the header, before it is first painted: the header in
// the learner's language from its first frame. The page is built in
// English, so only another language needs any work here.
import { Messages } from './messages.js';

if (Messages.language() !== 'en') Messages.localize(document);
