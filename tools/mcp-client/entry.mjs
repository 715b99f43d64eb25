// What the bundle carries of the MCP SDK: its client and the transport that starts a server
// program and speaks to it over standard input and output.
export { Client } from '@modelcontextprotocol/sdk/client/index.js';
export { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
export { ToolListChangedNotificationSchema } from '@modelcontextprotocol/sdk/types.js';
export { ResultSchema, InitializeResultSchema } from '@modelcontextprotocol/sdk/types.js';
