-- Neovim driving brismond-lsp as a user's configuration does (start_client and
-- buf_attach_client), on the buffer it was started with. What Neovim shows is written to
-- $QUENOR_RESULT, one fact a line, for tests/lsp_neovim_test.sh to check:
--   diagnostic LINE COLUMN SEVERITY MESSAGE     (LINE from 1, COLUMN from 0)
--   landed FILE LINE                            (where "go to definition" put the cursor)
--   hover TEXT                                  (each line of the hover's text)
local facts = {}
local function say(text) table.insert(facts, text) end

local ok, err = pcall(function()
  local buf = vim.api.nvim_get_current_buf()
  local client = vim.lsp.start_client({
    name = "brismond",
    cmd = { vim.env.QUENOR_LSP },
    root_dir = vim.fn.expand("%:p:h"),
  })
  assert(client, "the server did not start")
  assert(vim.lsp.buf_attach_client(buf, client), "the buffer was not attached")
  assert(vim.wait(30000, function() return #vim.diagnostic.get(buf) > 0 end, 20), "no diagnostics")
  for _, d in ipairs(vim.diagnostic.get(buf)) do
    say(string.format("diagnostic %d %d %d %s", d.lnum + 1, d.col, d.severity, d.message))
  end

  -- The call whose definition and hover are asked for: the first "Video.Line(" call.
  local line = vim.fn.search("Video\\.Line(", "cw")
  assert(line > 0, "no Video.Line call in the buffer")
  local column = vim.fn.col(".") + 2  -- inside "Video"
  vim.api.nvim_win_set_cursor(0, { line, column - 1 })
  local params = vim.lsp.util.make_position_params()
  local hovers = vim.lsp.buf_request_sync(buf, "textDocument/hover", params, 30000)
  for _, answer in pairs(hovers or {}) do
    if answer.result and answer.result.contents then
      for _, text in ipairs(vim.split(answer.result.contents.value or "", "\n")) do say("hover " .. text) end
    end
  end

  -- "Go to definition" as the user gives it: the cursor lands in the library.
  local before = vim.api.nvim_buf_get_name(0)
  vim.lsp.buf.definition()
  assert(vim.wait(30000, function() return vim.api.nvim_buf_get_name(0) ~= before end, 20), "definition went nowhere")
  say(string.format("landed %s %d", vim.fn.fnamemodify(vim.api.nvim_buf_get_name(0), ":t"),
                    vim.api.nvim_win_get_cursor(0)[1]))
  vim.lsp.stop_client(client)
end)
if not ok then say("error " .. tostring(err)) end
vim.fn.writefile(facts, vim.env.QUENOR_RESULT)
vim.cmd("qa!")
