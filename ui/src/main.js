import './styles/fonts.css';
import './styles/tokens.css';
import './styles/base.css';
import './styles/shared.css';
import { mountInterface } from './entry.js';

mountInterface();
